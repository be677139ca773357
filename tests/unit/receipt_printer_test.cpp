// The receipt outputs that need no print system: the copies wrapper, file, console and Bluetooth
// printers, each made by the factory from the terminal settings.

#include "captured_output.h"
#include "fake_ble_client.h"
#include "receipt_samples.h"
#include "services/bluetooth_printer_service.h"
#include "services/escpos_receipt_printers.h"
#include "services/printer_connection_exception.h"
#include "services/receipt_formatter.h"
#include "services/receipt_printer.h"
#include "settle.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Other fields keep their defaults. The file tests depend on that, as they expect the text for 80
// mm paper without setting a width.
PosTerminalSettings settingsFor(ReceiptPrinterType type)
{
    PosTerminalSettings settings;
    settings.printerType = type;
    return settings;
}

// Counts the copies it is asked for and fails the one numbered `failingCopy` (from 1).
class CountingPrinter : public ReceiptPrinter
{
public:
    // With the default 0 no copy fails, because the list already holds at least one receipt when
    // its size is compared.
    explicit CountingPrinter(int failingCopy = 0)
        : m_failingCopy(failingCopy)
    {
    }

    QCoro::Task<> printReceipt(ReceiptData receipt) override
    {
        // Recorded before the check, so the failing copy is counted too.
        printed.append(receipt);
        // Thrown inside a coroutine, so the exception is kept in the task and comes out where the
        // task is awaited.
        if (printed.size() == m_failingCopy)
            throw PrinterConnectionException("jammed");
        // There is nothing to wait for, but this keyword is what makes the function a coroutine
        // that can return a Task.
        co_return;
    }

    QList<ReceiptData> printed;

private:
    int m_failingCopy;
};

TEST(ConfiguredReceiptPrinterTest, AutoPrintAndCopiesDecideHowManyCopiesArePrinted)
{
    // Two switches can stop printing, automatic printing being off and the disabled printer type,
    // and either one wins over the number of copies.
    struct Case {
        bool autoPrint;
        ReceiptPrinterType type;
        int copies;
        qsizetype printed;
    };
    const Case cases[] = {
        {true, ReceiptPrinterType::console, 3, 3},
        {true, ReceiptPrinterType::console, 1, 1},
        {false, ReceiptPrinterType::console, 3, 0},
        {true, ReceiptPrinterType::disabled, 3, 0},
    };
    for (const Case &c : cases) {
        PosTerminalSettings settings = settingsFor(c.type);
        settings.autoPrintReceipts = c.autoPrint;
        settings.copies = c.copies;
        // The printer takes ownership below. The plain pointer is kept to read the count, and
        // stays valid until the printer goes at the end of this loop pass.
        auto *delegate = new CountingPrinter;
        ConfiguredReceiptPrinter printer(settings, std::unique_ptr<ReceiptPrinter>(delegate));

        await(printer.printReceipt(samplePrint()));

        EXPECT_EQ(delegate->printed.size(), c.printed) << c.autoPrint << " " << c.copies;
        // The receipt reaches the delegate unchanged for each copy, not only the first.
        for (const ReceiptData &copy : std::as_const(delegate->printed))
            EXPECT_EQ(copy, samplePrint());
    }
}

TEST(ConfiguredReceiptPrinterTest, AFailingCopyStopsTheRemainingOnes)
{
    PosTerminalSettings settings = settingsFor(ReceiptPrinterType::console);
    settings.copies = 3;
    // Fails the second of three copies, so a count of 2 further down means that the third was not
    // attempted.
    auto *delegate = new CountingPrinter(2);
    ConfiguredReceiptPrinter printer(settings, std::unique_ptr<ReceiptPrinter>(delegate));

    // settle hands the exception back in the outcome, so the test can look at both the message and
    // the count.
    const auto outcome = settle(printer.printReceipt(samplePrint()));

    EXPECT_EQ(errorText(outcome.error), "jammed");
    EXPECT_EQ(delegate->printed.size(), 2);
}

TEST(ConfiguredReceiptPrinterTest, DisabledPrintingSucceedsWithoutOutput)
{
    PosTerminalSettings settings = settingsFor(ReceiptPrinterType::disabled);
    // Both ways of getting a printer from the factory have to stay silent and finish without an
    // error.
    const QByteArray console = standardErrorOf([&] {
        await(ReceiptPrinterFactory::fromSettings(settings)->printReceipt(samplePrint()));
        await(ReceiptPrinterFactory::createDelegatePrinter(settings)->printReceipt(samplePrint()));
    });
    EXPECT_EQ(console, QByteArray());
}

TEST(ConsoleReceiptPrinterTest, TheReceiptTextGoesToStandardErrorForThePaperWidth)
{
    PosTerminalSettings settings = settingsFor(ReceiptPrinterType::console);
    settings.paperWidth = ReceiptPaperWidth::mm58;
    const QByteArray console = standardErrorOf(
        [&] { await(ReceiptPrinterFactory::fromSettings(settings)->printReceipt(samplePrint())); });
    // The comparison covers all that was captured, so a second copy or any extra message would
    // fail it.
    EXPECT_EQ(console, ReceiptFormatter::formatText(samplePrint(), 58).toUtf8());
}

// Prints into a temporary folder that is new for each test and is removed with the fixture.
class FileReceiptPrinterTest : public testing::Test
{
protected:
    // Uses the printer without the copies wrapper, so automatic printing and the number of copies
    // play no part.
    void print(const QString &folderSetting, const ReceiptData &receipt)
    {
        PosTerminalSettings settings = settingsFor(ReceiptPrinterType::fileReceipt);
        settings.fileOutputDirectory = folderSetting;
        await(ReceiptPrinterFactory::createDelegatePrinter(settings)->printReceipt(receipt));
    }

    static ReceiptData receiptAt2025()
    {
        ReceiptData receipt = samplePrint();
        receipt.saleId = u"X"_s;
        // The file name carries this moment in milliseconds since 1970: 1735689600 seconds and 123
        // ms give 1735689600123. Parsing without the milliseconds would change the name.
        receipt.createdAt = QDateTime::fromString(u"2025-01-01T00:00:00.123Z"_s, Qt::ISODateWithMs);
        return receipt;
    }

    QTemporaryDir root;
};

TEST_F(FileReceiptPrinterTest, TextAndLogoAreNamedBySaleAndMillisecondAndReplacedWhenPrintedAgain)
{
    ReceiptData receipt = receiptAt2025();
    // JPEG data on purpose: the logo file ends in .png whatever the format, and the last check
    // shows that the bytes are written as they came.
    receipt.logoBytes = encodedImage(plainImage(8, 8), "JPEG");
    const QString folder = root.filePath(u"nested/receipts"_s);

    // The spaces around the path must be dropped, and both missing folder levels created.
    print(u"  "_s + folder + u" "_s, receipt);
    // The same sale and time give the same names, so the listing below still has two files and not
    // four.
    print(folder, receipt);

    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
        (QStringList{u"receipt_X_1735689600123.png"_s, u"receipt_X_1735689600123.txt"_s}));
    EXPECT_EQ(readFile(folder + u"/receipt_X_1735689600123.txt"_s),
        ReceiptFormatter::formatText(receipt, 80).toUtf8());
    EXPECT_EQ(readFile(folder + u"/receipt_X_1735689600123.png"_s), receipt.logoBytes);
}

TEST_F(FileReceiptPrinterTest, ABlankFolderMeansOrvaneReceiptsInDocuments)
{
    print(u"   "_s, receiptAt2025());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_TRUE(QFile::exists(documents + u"/OrvaneReceipts/receipt_X_1735689600123.txt"_s));
    // This receipt has no logo, so only the text file is written.
    EXPECT_FALSE(QFile::exists(documents + u"/OrvaneReceipts/receipt_X_1735689600123.png"_s));
}

TEST_F(FileReceiptPrinterTest, AFolderThatCannotBeMadeIsReported)
{
    // An ordinary file now holds the name that the printer needs for a folder, so creating a
    // folder beneath it fails.
    QFile blocker(root.filePath(u"taken"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    PosTerminalSettings settings = settingsFor(ReceiptPrinterType::fileReceipt);
    settings.fileOutputDirectory = root.filePath(u"taken/receipts"_s);
    const auto outcome = settle(
        ReceiptPrinterFactory::createDelegatePrinter(settings)->printReceipt(samplePrint()));
    EXPECT_EQ(errorText(outcome.error),
        u"Could not create the folder %1."_s.arg(settings.fileOutputDirectory).toStdString());
}

TEST(UsbReceiptPrinterTest, WithoutASpoolerNameTheSpoolerIsNotAsked)
{
    PosTerminalSettings settings = settingsFor(ReceiptPrinterType::usbEscPos);
    // A name made only of white space counts as no choice.
    settings.windowsPrinterName = u" \t"_s;
    const auto outcome = settle(
        ReceiptPrinterFactory::createDelegatePrinter(settings)->printReceipt(samplePrint()));
    ASSERT_TRUE(errorAs<PrinterConnectionException>(outcome.error));
    EXPECT_EQ(errorText(outcome.error), "Select the Windows printer for this device.");
}

// Drives the real service and printer over a fake client. The tests set how the client behaves,
// print once or twice, then read what it recorded.
class BluetoothReceiptPrinterTest : public testing::Test
{
protected:
    // The service takes ownership of the client. The limits are short so that a failed connection
    // or a print in many pieces does not slow the tests.
    BluetoothReceiptPrinterTest()
        : client(new FakeBleClient)
        , service(std::unique_ptr<BleClient>(client), {.connectLimit = 200ms, .writeGap = 0ms})
    {
        client->offered = {{u"svc"_s, u"write"_s, true}};
    }

    Outcome<void> print(const QString &address, const QString &name)
    {
        // Lives until settle has returned the outcome, so the printer outlasts its own task.
        BluetoothEscPosReceiptPrinter printer(address, name, 58, service);
        return settle(printer.printReceipt(samplePrint()));
    }

    // Joins the chunks in the order written, so the tests do not depend on how the service splits
    // the stream.
    QByteArray written() const
    {
        QByteArray bytes;
        for (const FakeBleClient::Write &write : std::as_const(client->writes))
            bytes += write.chunk;
        return bytes;
    }

    // Must stay declared before the service: members are initialised in this order, and the
    // service is built from this pointer.
    FakeBleClient *client; // owned by the service
    BluetoothPrinterService service;
};

TEST_F(BluetoothReceiptPrinterTest, PrintsTheStreamAndDisconnects)
{
    // The spaces around the address must go before connecting, as the recorded attempt shows.
    const auto outcome = print(u" AA:BB "_s, u" MPT-II "_s);
    ASSERT_FALSE(outcome.error) << errorText(outcome.error);
    EXPECT_EQ(client->connectAttempts, QStringList{u"AA:BB"_s});
    EXPECT_EQ(written(), ReceiptFormatter::formatEscPos(samplePrint(), 58));
    EXPECT_EQ(client->disconnects, QStringList{u"AA:BB"_s});
}

TEST_F(BluetoothReceiptPrinterTest, WithoutAChosenPrinterNothingIsTried)
{
    // The address decides: with only a name there is nothing to connect to, and the error comes
    // before any attempt.
    const auto outcome = print(u"  "_s, u"MPT-II"_s);
    EXPECT_EQ(errorText(outcome.error), "Select a Bluetooth printer in Settings.");
    EXPECT_TRUE(client->connectAttempts.isEmpty());
}

TEST_F(BluetoothReceiptPrinterTest, APrinterThatWillNotConnectIsNamedOrElseAddressed)
{
    client->linkAnswer = FakeBleClient::LinkAnswer::fails;
    // The name is preferred in the message; without one, the address is shown with its spaces
    // removed.
    EXPECT_EQ(errorText(print(u"AA:BB"_s, u"MPT-II"_s).error),
        "Could not connect to MPT-II. Open Settings, scan again, and reconnect.");
    EXPECT_EQ(errorText(print(u" AA:BB "_s, QString()).error),
        "Could not connect to AA:BB. Open Settings, scan again, and reconnect.");
}

TEST_F(BluetoothReceiptPrinterTest, AFailedWriteIsReportedAfterTheLinkIsClosed)
{
    // The connection succeeds here and only the sending fails, which gives a different message
    // from the one for a failed connection.
    client->failingWrite = 0;
    const auto outcome = print(u"AA:BB"_s, u"MPT-II"_s);
    ASSERT_TRUE(errorAs<PrinterConnectionException>(outcome.error));
    EXPECT_EQ(errorText(outcome.error),
        "Could not print to MPT-II: the printer refused the data. Check that the printer is on "
        "and nearby, then print again.");
    // The link is closed once even though the print failed, so the printer is not left connected.
    EXPECT_EQ(client->disconnects, QStringList{u"AA:BB"_s});
    EXPECT_TRUE(client->connected.isEmpty());
}

} // namespace
