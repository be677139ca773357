#include "shift_report.h"

#include "services/receipt_formatter.h"
#include "services/receipt_printer.h"
#include "services/text_receipt_printers.h"

#include <QDir>

using namespace Qt::StringLiterals;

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
        // On paper the report reads as it does on screen: its own lines, not a receipt's.
        co_await printer->printReceipt({.createdAt = report.generatedAt, .documentText = text});
    }
    }
}
