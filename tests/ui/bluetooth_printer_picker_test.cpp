// The Bluetooth printer picker over a stand-in BLE client: which paired devices count as
// printers, the merged list, the saved printer, connecting (and what a failure leaves chosen),
// Bluetooth switched off, and a scan that finds nothing.

#include "../unit/fake_ble_client.h"
#include "canned_http_server.h"
#include "screen_driver.h"
#include "screens/settings/bluetooth_printer_picker_controller.h"
#include "screens/settings/settings_controller.h"

#include <QSettings>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A client whose scan reports the printers nearby as soon as it starts, as the platform lists
// the devices it already knows.
class NearbyPrintersClient : public FakeBleClient
{
public:
    // Must be filled before a test opens its picker, since the list is announced while the scan
    // starts.
    QList<BlePrinterDevice> nearby;

    QCoro::Task<> startScan() override
    {
        // The base class runs first, so a scan failure set on it is thrown here and no device is
        // announced.
        co_await FakeBleClient::startScan();
        announce(nearby);
    }
};

// Stands in for the platform's query of paired devices. The list is taken by value because the
// coroutine outlives the call that made it, and its frame has to own the data.
QCoro::Task<QList<PairedBluetoothDevice>> answerLater(QList<PairedBluetoothDevice> devices)
{
    // Even a zero wait goes through the event loop, so the answer arrives after the call has
    // returned instead of within it.
    co_await QCoro::sleepFor(0ms);
    co_return devices;
}

// The text holds an arrow outside ASCII, so the tests turn it into a QString with fromUtf8 before
// they compare.
const char kBluetoothOff[]
    = "Bluetooth appears to be turned off. Enable it in Windows Settings → Bluetooth & devices.";

// Each test sets up what the client and the paired list report, then calls open(), which runs a
// whole scan with a picker of its own. Members are built in the order they are declared: the
// service needs the client, and the terminal needs the server's address.
class PickerTest : public testing::Test
{
protected:
    using Picker = BluetoothPrinterPickerController;

    // A picker as the settings screen opens it; the scan has ended when this returns unless
    // `waitForScan` is false.
    std::unique_ptr<Picker> open(const QString &savedAddress = {}, const QString &savedName = {},
        std::chrono::milliseconds scanDuration = 20ms, bool waitForScan = true)
    {
        // The lambda copies the paired list here, so a test must fill `paired` before open(); a
        // change made later reaches only the next picker.
        auto picker = std::make_unique<Picker>(terminal.state,
            Picker::Backend{service, [list = paired] { return answerLater(list); }}, scanDuration);
        // Notices and the saved printer are handed over before start(), because the scan begins
        // there and both have to be in place by then.
        picker->setNotices(&notices);
        picker->setSavedAddress(savedAddress);
        picker->setSavedName(savedName);
        picker->start();
        // The check is an EXPECT because a fatal ASSERT returns without a value, which does not
        // compile in a function that returns the picker.
        if (waitForScan)
            EXPECT_TRUE(waitUntil([&] { return !picker->scanning(); }));
        return picker;
    }

    // Names in the order the picker shows them, duplicates included, so a comparison checks the
    // sorting too.
    static QStringList names(const Picker &picker)
    {
        QStringList names;
        for (const Picker::DiscoveredDevice &device : picker.devices())
            names.append(device.name);
        return names;
    }

    // Rows are sorted, so tests look up a printer's row by name. Gives the first row when a name
    // appears twice, and -1 when it is absent.
    static int indexOf(const Picker &picker, const QString &name)
    {
        return int(names(picker).indexOf(name));
    }

    // The service below takes ownership; this plain pointer is kept so that tests can still script
    // the client and read its attempts. It is valid as long as the service lives.
    NearbyPrintersClient *client = new NearbyPrintersClient;
    // Short limits keep the tests for failed links and a switched-off adapter from waiting as long
    // as a real terminal might.
    BluetoothPrinterService service{
        std::unique_ptr<BleClient>(client), {.connectLimit = 200ms, .adapterPollInterval = 1ms}};
    QList<PairedBluetoothDevice> paired;
    CannedHttpServer server;
    UiTerminal terminal{server.url(u"/api"_s), enrolledCredentials()};
    NoticeQueue notices;
};

TEST_F(PickerTest, PairedDevicesAreListedWhenTheirNamesReadLikePrinters)
{
    // Five of the twelve names are to be listed: MPT-II, BT-58, Printer001, Star TSP100 and
    // XP-P323B.
    const std::vector<std::pair<QString, bool>> cases{
        {u"Galaxy Buds Pro"_s, false},
        {u"JBL Speaker"_s, false},
        {u"POS Phone"_s, false}, // a printer word, but a phone's word wins
        {u"MPT-II"_s, true}, // a model code
        {u"BT-58"_s, true},
        {u"Printer001"_s, true},
        {u"RPP02N"_s, false}, // no printer word, no hyphen
        {u"bt-58"_s, false}, // model codes are capitals
        {u"Star TSP100"_s, true},
        {u"XP-P323B"_s, true},
        {u"Logitech Keyboard K380"_s, false},
        {u"Work Accounts"_s, false},
    };
    QStringList expected;
    for (const auto &[name, listed] : cases) {
        // The list's size before the append makes each id unique, from DEV_0 to DEV_11, so no two
        // devices can be taken for the same one.
        paired.append({name, u"BTHENUM\\DEV_%1\\x"_s.arg(paired.size())});
        if (listed)
            expected.append(name);
    }
    const auto picker = open();
    // The picker sorts without regard to case, so the expected names are compared in lower case as
    // well.
    std::sort(expected.begin(), expected.end(),
        [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(names(*picker), expected);
    EXPECT_EQ(picker->availability(), u"5 printers available"_s);
    EXPECT_EQ(picker->status(), QString());
}

TEST_F(PickerTest, ScannedAndPairedPrintersMergeSortedByName)
{
    // Four devices are announced but three are kept: the one without an address is dropped, as
    // nothing could connect to it, while the one without a name is listed as "Bluetooth printer".
    client->nearby = {{.address = u"AA:01"_s, .name = u"zj-5802"_s},
        {.address = u"AA:02"_s, .name = std::nullopt}, {.address = u""_s, .name = u"No address"_s},
        {.address = u"AA:03"_s, .name = u"MPT-II"_s}};
    // The same printer under its pairing id. Rows are told apart by id, not by name, so MPT-II
    // appears twice.
    paired = {{u"MPT-II"_s, u"BTHENUM\\DEV_AA03\\x"_s}};
    const auto picker = open();
    EXPECT_EQ(names(*picker),
        (QStringList{u"Bluetooth printer"_s, u"MPT-II"_s, u"MPT-II"_s, u"zj-5802"_s}))
        << "a printer both scanned and paired shows under each id";
    // With no saved printer nothing is selected in advance, even though the list has rows.
    EXPECT_EQ(picker->selectedIndex(), -1);
    EXPECT_EQ(picker->hint(), u"Select a printer"_s);
}

TEST_F(PickerTest, TheSavedPrinterIsListedAndShownInUse)
{
    // Neither the scan nor the pairing list reports the saved address, so the row can only come
    // from the saved settings. Without a saved name the row reads "Saved printer", but the line
    // about the printer in use says "selected printer".
    const std::vector<std::pair<QString, QString>> cases{
        {{}, u"Saved printer"_s}, {u"Kitchen printer"_s, u"Kitchen printer"_s}};
    for (const auto &[savedName, listedAs] : cases) {
        const auto picker = open(u"11:22:33:44:55:66"_s, savedName);
        ASSERT_EQ(names(*picker), QStringList{listedAs});
        EXPECT_EQ(picker->selectedIndex(), 0);
        EXPECT_EQ(picker->usingText(),
            u"Using "_s + (savedName.isEmpty() ? u"selected printer"_s : savedName));
        // The selected row is already the printer in use, so there is nothing to connect.
        EXPECT_FALSE(picker->canConnect());
        EXPECT_EQ(picker->availability(), u"1 printer available"_s);
    }
}

TEST_F(PickerTest, AConnectedPrinterJoinsTheSettingsDraft)
{
    // Stored settings outlast a test, so they are cleared and then loaded again; otherwise a
    // printer saved earlier could already be in the draft.
    QSettings().clear();
    terminal.state.settingsStore().load();
    SettingsController settings(terminal.state, [] { return QStringList(); });
    client->nearby = {{.address = u"AA:03"_s, .name = u"MPT-II"_s}};
    const auto picker = open();
    // As the settings screen wires them.
    QObject::connect(
        picker.get(), &Picker::selected, &settings, &SettingsController::chooseBluetoothPrinter);
    // This closes the circle: a connected printer goes from the picker to the draft, and the
    // changed draft sets the picker's saved printer. The picker is the context object, so the
    // connection ends with it.
    QObject::connect(&settings, &SettingsController::changed, picker.get(), [&] {
        picker->setSavedAddress(settings.bluetoothAddress());
        picker->setSavedName(settings.bluetoothName());
    });

    picker->choose(indexOf(*picker, u"MPT-II"_s));
    // MPT-II is selected but not yet saved, so it can be connected; once it is the saved printer
    // the same check below gives false.
    EXPECT_TRUE(picker->canConnect());
    await(picker->connectNow());
    EXPECT_EQ(settings.draft().bluetoothAddress, u"AA:03"_s);
    EXPECT_EQ(settings.draft().bluetoothDeviceName, u"MPT-II"_s);
    EXPECT_EQ(picker->status(), u"Connected to MPT-II"_s);
    EXPECT_EQ(notices.current(), u"Connected to MPT-II"_s);
    // This text follows the saved printer, so it shows that the draft's change came back to the
    // picker.
    EXPECT_EQ(picker->usingText(), u"Using MPT-II"_s);
    EXPECT_FALSE(picker->canConnect());
    EXPECT_FALSE(picker->connecting());
    EXPECT_EQ(client->connectAttempts, QStringList{u"AA:03"_s});
}

TEST_F(PickerTest, AFailedLinkChoosesOnlyPairedPrinters)
{
    // `paired` says how the printer was found, `chosen` whether it is still selected for the
    // settings after the link fails.
    struct Case {
        bool paired;
        bool chosen;
        QString status;
        QString notice;
    };
    const std::vector<Case> cases{
        {false, false, u"Could not connect. Scan again or use system printer."_s, {}},
        {true, true,
            u"MPT-II is saved but could not open a BLE link. For Classic Bluetooth printers, use "
            "Windows / macOS system printer."_s,
            u"Printer saved. If test print fails, switch to Windows / macOS system printer."_s},
    };
    // The link fails in both cases; only the way the printer was found differs.
    client->linkAnswer = FakeBleClient::LinkAnswer::fails;
    for (const Case &c : cases) {
        const QString id = c.paired ? u"BTHENUM\\DEV_AA03\\x"_s : u"AA:03"_s;
        // The client and the paired list belong to the fixture, so the previous case's printer has
        // to be removed first.
        client->nearby.clear();
        paired.clear();
        if (c.paired)
            paired = {{u"MPT-II"_s, id}};
        else
            client->nearby = {{.address = id, .name = u"MPT-II"_s}};
        // A different printer is already saved, so its row is listed beside MPT-II and a failed
        // link has an earlier choice it could disturb.
        const auto picker = open(u"PREVIOUS"_s, u"Old printer"_s);
        QSignalSpy selected(picker.get(), &Picker::selected);
        picker->choose(indexOf(*picker, u"MPT-II"_s));
        await(picker->connectNow());

        // Only the last attempt is compared, because the client's list grows over both cases.
        EXPECT_EQ(client->connectAttempts.last(), id);
        // A printer found by scanning alone is not chosen when its link fails, so the saved one
        // stays. A paired one is chosen all the same, since the system printer may still reach it.
        EXPECT_EQ(selected.size(), c.chosen ? 1 : 0);
        if (c.chosen)
            EXPECT_EQ(selected.first(), (QVariantList{id, u"MPT-II"_s}));
        EXPECT_EQ(picker->status(), c.status);
        EXPECT_EQ(notices.current(), c.notice);
        EXPECT_FALSE(picker->connecting());
        // The queue outlives the picker, so a notice left here would be read as the next case's.
        notices.dismiss();
    }
}

TEST_F(PickerTest, BluetoothOffIsSaidOnlyWhenNothingIsListed)
{
    // The scan fails and the adapter reports that it is off; together they lead to the Bluetooth
    // message instead of the error's own text.
    client->scanFailure = "the adapter is off";
    client->adapterStates = {BleAdapterState::poweredOff};
    {
        const auto picker = open();
        EXPECT_EQ(picker->status(), QString::fromUtf8(kBluetoothOff));
        EXPECT_EQ(picker->availability(), u"No printers found yet — tap Scan for printers"_s);
    }
    // The adapter is still off, but a paired printer now fills the list, so the status stays
    // empty. It is set between the two pickers because open() copies the list.
    paired = {{u"Printer001"_s, u"BTHENUM\\DEV_01\\x"_s}};
    const auto picker = open();
    EXPECT_EQ(names(*picker), QStringList{u"Printer001"_s});
    EXPECT_EQ(picker->status(), QString());
}

TEST_F(PickerTest, AnotherScanFailureEndsTheScanAndIsShown)
{
    // No adapter state is set to off here, so the failure's own text is shown as a notice and the
    // status line stays empty.
    client->scanFailure = "the adapter is busy";
    const auto picker = open();
    EXPECT_FALSE(picker->scanning());
    EXPECT_EQ(picker->status(), QString());
    EXPECT_EQ(notices.current(), u"the adapter is busy"_s);
}

TEST_F(PickerTest, AnEmptyScanEndsAfterEightSeconds)
{
    // The real scan length is used, and open() returns at once so that the texts shown during the
    // scan can be read.
    const auto picker = open({}, {}, Picker::defaultScanDuration, false);
    EXPECT_TRUE(picker->scanning());
    EXPECT_EQ(picker->status(), u"Scanning for available printers…"_s);
    EXPECT_EQ(picker->hint(), u"Scanning…"_s);
    // During a scan an empty list is given as a count; only after the scan does the text suggest
    // scanning again.
    EXPECT_EQ(picker->availability(), u"0 printers available"_s);
    QTest::qWait(7000);
    EXPECT_TRUE(picker->scanning()) << "not before eight seconds";
    // Seven seconds have passed, so the scan has up to five more to end, which leaves room for a
    // slow machine.
    EXPECT_TRUE(waitUntil([&] { return !picker->scanning(); }, 5000));
    EXPECT_EQ(picker->status(),
        u"No printers found. Turn the printer on, keep it nearby, and scan again."_s);
    EXPECT_EQ(picker->availability(), u"No printers found yet — tap Scan for printers"_s);
}

} // namespace
