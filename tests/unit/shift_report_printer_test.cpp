// X- and Z-reports sent to each kind of output.

#include "captured_output.h"
#include "loopback_printer.h"
#include "receipt_samples.h"
#include "services/printer_connection_exception.h"
#include "services/receipt_formatter.h"
#include "services/shift_report.h"
#include "settle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Amounts are in minor units, so 10000 is 100.00. The expected, counted and variance fields stay
// unset; zReport() fills them in.
ShiftReportData xReport()
{
    return {.title = u"X-Report"_s,
        .sessionId = u"3f2a9c1e-77aa-4c1b-9d55-0f1e2d3c4b5a"_s,
        .cashierName = u"Tendai Moyo"_s,
        .storeName = u"Orvane Rurore"_s,
        .generatedAt = sampleTime(),
        .openingFloatMinor = 10000,
        .cashSalesMinor = 52550,
        .cardSalesMinor = 12000,
        .mobileSalesMinor = 3025,
        .cashRefundsMinor = 1500,
        .transactionCount = 17};
}

// The variance is counted minus expected, so a shortage is negative: 14950 - 15000 = -50.
ShiftReportData zReport()
{
    ShiftReportData report = xReport();
    report.title = u"Z-Report"_s;
    report.expectedMinor = 15000;
    report.countedMinor = 14950;
    report.varianceMinor = -50;
    return report;
}

class ShiftReportPrinterTest : public testing::Test
{
protected:
    // Whatever the type, the settings name both a real folder and a listening printer, so output
    // that goes to the wrong place can be seen.
    PosTerminalSettings settingsFor(ReceiptPrinterType type)
    {
        PosTerminalSettings settings;
        settings.printerType = type;
        settings.fileOutputDirectory = folder.path();
        settings.networkHost = u"127.0.0.1"_s;
        settings.networkPort = printer.port();
        return settings;
    }

    QTemporaryDir folder;
    LoopbackPrinter printer;
};

TEST_F(ShiftReportPrinterTest, DisabledPrintingWritesNothingAnywhere)
{
    const QByteArray console = standardErrorOf(
        [&] { await(printShiftReport(settingsFor(ReceiptPrinterType::disabled), zReport())); });
    EXPECT_EQ(console, QByteArray());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(printer.streams(0).isEmpty());
}

TEST_F(ShiftReportPrinterTest, TheConsoleGetsTheTextLayoutForThePaper)
{
    PosTerminalSettings settings = settingsFor(ReceiptPrinterType::console);
    // The other tests leave the paper width alone and expect the 80 layout, so 58 here shows that
    // the setting is followed.
    settings.paperWidth = ReceiptPaperWidth::mm58;
    const QByteArray console
        = standardErrorOf([&] { await(printShiftReport(settings, xReport())); });
    EXPECT_EQ(console, ReceiptFormatter::formatShiftReport(xReport(), 58).toUtf8());
}

TEST_F(ShiftReportPrinterTest, AFileIsNamedByTitleAndSessionSoTheNextReportReplacesIt)
{
    const PosTerminalSettings settings = settingsFor(ReceiptPrinterType::fileReceipt);
    ShiftReportData later = xReport();
    // Title and session stay the same and only an amount differs, so the file's content tells
    // which of the two reports it holds.
    later.cashSalesMinor += 1000;

    await(printShiftReport(settings, xReport()));
    await(printShiftReport(settings, later));

    // The name takes the title in lower case and the first eight characters of the session id. An
    // exact list of one entry also rules out a second, numbered file.
    EXPECT_EQ(
        QDir(folder.path()).entryList(QDir::Files), QStringList{u"shift_x-report_3f2a9c1e.txt"_s});
    EXPECT_EQ(readFile(folder.filePath(u"shift_x-report_3f2a9c1e.txt"_s)),
        ReceiptFormatter::formatShiftReport(later, 80).toUtf8());
}

// On paper the report is the same lines as on the console: no item lines under a TOTAL.
TEST_F(ShiftReportPrinterTest, APrinterGetsTheReportsLinesOnceWhateverTheCopiesAndAutoPrint)
{
    PosTerminalSettings settings = settingsFor(ReceiptPrinterType::networkEscPos);
    // Three copies and no automatic printing are settings for receipts; the report still has to
    // arrive as exactly one stream.
    settings.copies = 3;
    settings.autoPrintReceipts = false;

    await(printShiftReport(settings, zReport()));

    // The report travels as the document text of a receipt with nothing else but its time.
    // Formatting that receipt here gives the exact bytes the printer should get.
    const ReceiptData expected{.createdAt = sampleTime(),
        .documentText = ReceiptFormatter::formatShiftReport(zReport(), 80)};
    const QList<QByteArray> printed = printer.streams(1);
    EXPECT_EQ(printed, QList<QByteArray>{ReceiptFormatter::formatEscPos(expected, 80)});
    // Stops the test if nothing was printed, because first() needs a list that is not empty.
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed.first().contains("Expected cash                   150.00 USD\n"));
    for (const char *absent : {"1x ", "Sale ", "TOTAL"})
        EXPECT_FALSE(printed.first().contains(absent)) << absent;
}

TEST_F(ShiftReportPrinterTest, OutputFailuresReachTheCaller)
{
    // Kept in a variable because the error has to name this very port. It replaces the fixture's
    // port, where a printer is listening.
    const quint16 port = closedLoopbackPort();
    PosTerminalSettings settings = settingsFor(ReceiptPrinterType::networkEscPos);
    settings.networkHost = u"127.0.0.1"_s;
    settings.networkPort = port;
    const auto outcome = settle(printShiftReport(settings, xReport()));
    ASSERT_TRUE(errorAs<PrinterConnectionException>(outcome.error));
    EXPECT_TRUE(errorText(outcome.error)
                    .starts_with(u"Could not reach 127.0.0.1:%1"_s.arg(port).toStdString()));
}

} // namespace
