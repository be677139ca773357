/*
 * Builds the receipt page first, then lists the installed printers, picks one by the configured
 * name and waits for the job to be handed over.
 */
#include "system_pdf_receipt_printer.h"

#include "services/printer_connection_exception.h"
#include "services/printer_platform.h"
#include "services/receipt_pdf_page.h"

SystemPdfReceiptPrinter::SystemPdfReceiptPrinter(QString printerName, int paperWidthMm)
    : m_printerName(std::move(printerName))
    , m_paperWidthMm(paperWidthMm)
{
}

QCoro::Task<> SystemPdfReceiptPrinter::printReceipt(ReceiptData receipt)
{
    ReceiptPdfPage page(receipt, m_paperWidthMm);
    const QList<SystemPrinter> printers = systemPrintersForDocuments();
    // Checked here so that chooseSystemPrinter is never given an empty list.
    if (printers.isEmpty())
        throw PrinterConnectionException("No system printers are installed.");
    co_await printDocumentToSystemPrinter(
        chooseSystemPrinter(printers, m_printerName), std::move(page));
}
