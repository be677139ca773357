#include "shift_report.h"

#include "services/receipt_formatter.h"
#include "services/receipt_printer.h"
#include "services/text_receipt_printers.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

// The report in receipt form; cash refunds and the transaction count are left to the text form,
// the drawer's openings without a sale go under the title.
// Cash taken in another currency is printed in it and stays out of the TOTAL.
ReceiptData shiftReportReceipt(const ShiftReportData &report)
{
    QList<ReceiptLine> lines{
        {u"Opening float"_s, 1, report.openingFloatMinor},
        {u"Cash sales"_s, 1, report.cashSalesMinor},
        {u"Card sales"_s, 1, report.cardSalesMinor},
        {u"Mobile sales"_s, 1, report.mobileSalesMinor},
    };
    for (auto other = report.otherCashMinor.cbegin(); other != report.otherCashMinor.cend();
         ++other)
        lines.append({other.key() + u" cash taken"_s, 1, other.value(), other.key()});
    if (report.expectedMinor)
        lines.append({u"Expected cash"_s, 1, *report.expectedMinor});
    if (report.countedMinor)
        lines.append({u"Counted cash"_s, 1, *report.countedMinor});
    if (report.varianceMinor)
        lines.append({u"Variance"_s, 1, *report.varianceMinor});
    return {.saleId = report.sessionId,
        .lines = lines,
        .totalMinor = report.cashSalesMinor + report.cardSalesMinor + report.mobileSalesMinor,
        .currencyCode = u"USD"_s,
        .createdAt = report.generatedAt,
        .header = report.storeName + u" — "_s + report.title
            + u"\nDrawer opened without sale: %1"_s.arg(report.drawerOpenedWithoutSale)};
}

} // namespace

QCoro::Task<> printShiftReport(PosTerminalSettings settings, ShiftReportData report)
{
    if (settings.printerType == ReceiptPrinterType::disabled)
        co_return;
    const QString text
        = ReceiptFormatter::formatShiftReport(report, millimetres(settings.paperWidth));
    switch (settings.printerType) {
    case ReceiptPrinterType::console:
        writeToConsole(text);
        break;
    case ReceiptPrinterType::fileReceipt: {
        // One file per report kind and session: a second X-report replaces the first.
        const QString name
            = u"shift_%1_%2.txt"_s.arg(report.title.toLower(), report.sessionId.left(8));
        writeReceiptFile(
            QDir(receiptsFolder(settings.fileOutputDirectory)).filePath(name), text.toUtf8());
        break;
    }
    default: {
        const auto printer = ReceiptPrinterFactory::createDelegatePrinter(settings);
        co_await printer->printReceipt(shiftReportReceipt(report));
    }
    }
}
