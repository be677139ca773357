// The Bluetooth printer service driven through a scripted client, and its real client on this
// machine, which has no Bluetooth adapter.

#include "fake_ble_client.h"
#include "services/bluetooth_printer_service.h"
#include "services/printer_connection_exception.h"
#include "settle.h"

#include <QBluetoothLocalDevice>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Checks how the printer service turns a BLE client's answers into scan errors, device lists,
// connection results and paced writes. Most tests script a FakeBleClient, call the service, and
// then read the counters and lists the fake has recorded. The service owns the fake, so the raw
// pointers kept here are valid only while that service lives. Short limits keep most tests fast,
// while two tests use the default timings on purpose, and the last one uses the shared service
// with this machine's real Bluetooth state.
const std::string kTurnedOff = "Bluetooth appears to be turned off. Enable it in Windows Settings "
                               "\u2192 Bluetooth & devices.";

// The last value says whether the characteristic accepts writes. This one does not, so the service
// has to pass over it even when it is offered first.
const BleCharacteristic kNotify{u"svc-1"_s, u"notify"_s, false};
const BleCharacteristic kFirstWritable{u"svc-2"_s, u"write-a"_s, true};
const BleCharacteristic kSecondWritable{u"svc-2"_s, u"write-b"_s, true};

class BluetoothPrinterServiceTest : public testing::Test
{
protected:
    // The client is created first and then handed to the service, which works because members are
    // initialized in the order they are declared. Swapping the two declarations would pass an
    // uninitialized pointer to the service.
    BluetoothPrinterServiceTest()
        : client(new FakeBleClient)
        , service(std::unique_ptr<BleClient>(client),
              {.connectLimit = 200ms, .adapterPollInterval = 5ms, .writeGap = 0ms})
    {
    }

    const BlePrinterDevice printer
        = BluetoothPrinterService::deviceFrom(u"00:11:22:AA:BB:CC"_s, u"MPT-II"_s);
    FakeBleClient *client; // owned by the service
    BluetoothPrinterService service;
};

TEST_F(BluetoothPrinterServiceTest, AScanThatStartsNeedsNoAdapterCheck)
{
    await(service.startScan());
    EXPECT_EQ(client->adapterQuestions, 0);
}

TEST_F(BluetoothPrinterServiceTest, AFailedScanIsExplainedByTheAdapterState)
{
    // The states are the adapter's scripted answers. The number of questions shows when the
    // service stops asking: at the first definite state, after a failed question, or after eight
    // unknown answers.
    struct Case {
        QList<BleAdapterState> states;
        bool adapterStateFails;
        std::string error;
        int questions;
    };
    const Case cases[] = {
        {{BleAdapterState::poweredOff}, false, kTurnedOff, 1},
        {{BleAdapterState::unsupported}, false, kTurnedOff, 1},
        {{BleAdapterState::unknown, BleAdapterState::unknown, BleAdapterState::poweredOff}, false,
            kTurnedOff, 3},
        // On, or still unknown after eight answers: the client's own failure stands.
        {{BleAdapterState::poweredOn}, false, "scan refused", 1},
        {{BleAdapterState::unknown}, false, "scan refused", 8},
        // Asking failed: assume Bluetooth is usable.
        {{BleAdapterState::poweredOff}, true, "scan refused", 1},
    };
    for (const Case &c : cases) {
        // Each case needs its own fake, because the counter and the script would otherwise carry
        // over. It stays readable until the service declared below goes out of scope.
        auto *fake = new FakeBleClient;
        fake->scanFailure = "scan refused";
        fake->adapterStates = c.states;
        fake->adapterStateFails = c.adapterStateFails;
        BluetoothPrinterService scanning(
            std::unique_ptr<BleClient>(fake), {.adapterPollInterval = 5ms});

        const auto outcome = settle(scanning.startScan());
        EXPECT_EQ(errorText(outcome.error), c.error) << c.questions;
        // Only the turned-off message comes as a BluetoothScanException. The client's own refusal
        // must keep its own type.
        EXPECT_EQ(bool(errorAs<BluetoothScanException>(outcome.error)), c.error == kTurnedOff);
        EXPECT_EQ(fake->adapterQuestions, c.questions);
    }
}

TEST_F(BluetoothPrinterServiceTest, AnIndefiniteAdapterIsAskedForAboutTwoSeconds)
{
    auto *fake = new FakeBleClient;
    fake->scanFailure = "scan refused";
    fake->adapterStates = {BleAdapterState::unknown};
    // No options are passed, so the default polling interval is what gets measured.
    BluetoothPrinterService scanning{std::unique_ptr<BleClient>(fake)};

    QElapsedTimer timer;
    timer.start();
    // A state that never settles counts as usable, so the answer is true, but only after the
    // eighth question.
    EXPECT_TRUE(await(scanning.canScan()));
    EXPECT_EQ(fake->adapterQuestions, 8);
    EXPECT_GE(timer.elapsed(), 1900);
}

TEST_F(BluetoothPrinterServiceTest, TheDeviceStreamCarriesBleDevicesOnlyInTheClientsOrder)
{
    QList<QList<BlePrinterDevice>> seen;
    // The handler fills a local list by reference, which holds because the devices are announced
    // only within this test.
    QObject::connect(&service.bleDevicesStream(), &BleDeviceStream::devicesChanged,
        [&](const QList<BlePrinterDevice> &devices) { seen.append(devices); });
    const BlePrinterDevice b{u"BB"_s, u"BT-58"_s, BleConnectionType::ble, true};
    const BlePrinterDevice classic{u"CC"_s, u"Speaker"_s, BleConnectionType::classic, false};
    const BlePrinterDevice a{u"AA"_s, std::nullopt, BleConnectionType::ble, false};

    client->announce({b, classic, a});

    // One announcement gives one list. The classic device is dropped, and b stays ahead of a
    // although its address sorts later.
    EXPECT_EQ(seen, (QList<QList<BlePrinterDevice>>{{b, a}}));
}

TEST_F(BluetoothPrinterServiceTest, AConnectedPrinterIsReportedAtOnce)
{
    client->connected.insert(printer.address);
    EXPECT_TRUE(await(service.connect(printer)));
    // An existing link is found before any attempt is made, so the printer is not connected a
    // second time.
    EXPECT_TRUE(client->connectAttempts.isEmpty());
}

TEST_F(BluetoothPrinterServiceTest, ConnectAnswersWhetherTheLinkCameUpInTime)
{
    // An attempt counts as abandoned when the service asked the client to disconnect that address.
    struct Case {
        FakeBleClient::LinkAnswer answer;
        bool connected;
        bool abandoned;
    };
    for (const Case c : {Case{FakeBleClient::LinkAnswer::connects, true, false},
             Case{FakeBleClient::LinkAnswer::fails, false, true},
             Case{FakeBleClient::LinkAnswer::neverAnswers, false, true}}) {
        auto *fake = new FakeBleClient;
        fake->linkAnswer = c.answer;
        BluetoothPrinterService linking(std::unique_ptr<BleClient>(fake), {.connectLimit = 200ms});

        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(await(linking.connect(printer)), c.connected);
        EXPECT_EQ(fake->connectAttempts, QStringList{printer.address});
        // A late or failed attempt is abandoned, so no link is left half open.
        EXPECT_EQ(fake->disconnects.contains(printer.address), c.abandoned);
        // A client that never answers uses up the 200 ms limit, and 190 leaves room for timer
        // rounding. The other two answers must return before that, so a failure does not wait out
        // the limit.
        if (c.answer == FakeBleClient::LinkAnswer::neverAnswers)
            EXPECT_GE(timer.elapsed(), 190);
        else
            EXPECT_LT(timer.elapsed(), 190);
    }
}

TEST_F(BluetoothPrinterServiceTest, BytesGoToTheFirstWritableCharacteristicIn47BytePieces)
{
    client->offered = {kNotify, kFirstWritable, kSecondWritable};
    QByteArray receipt(3000, '\0');
    // The values repeat only every 251 bytes, which is not a multiple of 47, so a lost, repeated
    // or swapped piece would change the joined bytes.
    for (qsizetype i = 0; i < receipt.size(); ++i)
        receipt[i] = char(i % 251);

    await(service.printRaw(printer, receipt));

    // 63 pieces of 47 bytes carry 2961 of the 3000, and the last piece holds the other 39.
    ASSERT_EQ(client->writes.size(), 64);
    QByteArray joined;
    for (const FakeBleClient::Write &write : std::as_const(client->writes)) {
        EXPECT_EQ(write.address, printer.address);
        EXPECT_EQ(write.target, kFirstWritable);
        joined += write.chunk;
    }
    EXPECT_EQ(joined, receipt);
    EXPECT_EQ(client->writes.first().chunk.size(), 47);
    EXPECT_EQ(client->writes.last().chunk.size(), 3000 - 63 * 47);
}

TEST_F(BluetoothPrinterServiceTest, EachWriteIsAcknowledgedAndFollowedBy10MillisecondsBeforeTheNext)
{
    auto *fake = new FakeBleClient;
    fake->offered = {kFirstWritable};
    BluetoothPrinterService paced{std::unique_ptr<BleClient>(fake)};

    // 100 bytes make three pieces of 47, 47 and 6, which gives two gaps to measure.
    await(paced.printRaw(printer, QByteArray(100, 'x')));

    ASSERT_EQ(fake->writes.size(), 3);
    // The gap runs from the end of one write to the start of the next, so a slow write does not
    // count towards the pause.
    for (qsizetype i = 1; i < fake->writes.size(); ++i)
        EXPECT_GE(fake->writes[i].startedMs - fake->writes[i - 1].finishedMs, 10);
}

TEST_F(BluetoothPrinterServiceTest, DataThatCannotBeWrittenIsAFailureNotASilentSuccess)
{
    client->offered = {kNotify};
    auto outcome = settle(service.printRaw(printer, "receipt"));
    ASSERT_TRUE(errorAs<PrinterConnectionException>(outcome.error));
    EXPECT_EQ(errorText(outcome.error),
        "Could not print to MPT-II: it offers no channel that accepts data. Open Settings, scan "
        "again, and choose your receipt printer.");
    EXPECT_TRUE(client->writes.isEmpty());

    client->offered = {kFirstWritable};
    // Counts from zero: the second of the five pieces that 200 bytes need is refused. The fake
    // records that piece too, hence two writes.
    client->failingWrite = 1;
    // Without a name, the message falls back to the address.
    const BlePrinterDevice unnamed = BluetoothPrinterService::deviceFrom(u"AA:BB"_s, std::nullopt);
    outcome = settle(service.printRaw(unnamed, QByteArray(200, 'x')));
    ASSERT_TRUE(errorAs<PrinterConnectionException>(outcome.error));
    EXPECT_EQ(errorText(outcome.error),
        "Could not print to AA:BB: the printer refused the data. Check that the printer is on and "
        "nearby, then print again.");
    EXPECT_EQ(client->writes.size(), 2); // nothing after the failed piece
}

TEST(BluetoothPrinterServiceDevices, PairedDevicesBecomeBleDescriptions)
{
    // The paired device's whole identifier becomes the address, with nothing cut out of it.
    const BlePrinterDevice device = BluetoothPrinterService::deviceFromPaired(
        {u"BT-58"_s, u"BTHENUM\\DEV_001122AABBCC\\7&1"_s});
    EXPECT_EQ(device,
        (BlePrinterDevice{
            u"BTHENUM\\DEV_001122AABBCC\\7&1"_s, u"BT-58"_s, BleConnectionType::ble, false}));
}

TEST(BluetoothPrinterServiceOnThisMachine, WithoutAnAdapterTheScanSaysBluetoothIsOff)
{
    const QBluetoothLocalDevice adapter;
    // The mode is asked only of a valid adapter. The test is skipped where Bluetooth is on, since
    // the scan could then succeed.
    if (adapter.isValid() && adapter.hostMode() != QBluetoothLocalDevice::HostPoweredOff)
        GTEST_SKIP() << "this machine has Bluetooth switched on";
    QElapsedTimer timer;
    timer.start();
    const auto outcome = settle(BluetoothPrinterService::instance().startScan());
    ASSERT_TRUE(errorAs<BluetoothScanException>(outcome.error)) << errorText(outcome.error);
    EXPECT_EQ(errorText(outcome.error), kTurnedOff);
    // Leaves room for the roughly two seconds of polling an undecided adapter, but not for a
    // second round.
    EXPECT_LT(timer.elapsed(), 2500);
}

} // namespace
