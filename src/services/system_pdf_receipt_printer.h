#pragma once

// An office or system printer, given the receipt as a one-page document the width of a receipt
// roll, printed without a dialog.

#include "services/receipt_printer.h"

#include <QString>

class SystemPdfReceiptPrinter : public ReceiptPrinter
{
public:
    // A blank name means the system's default printer.
    SystemPdfReceiptPrinter(QString printerName, int paperWidthMm);

    // "No system printers are installed." before anything is sent when there are none; a job the
    // print system refuses is a PrinterConnectionException naming the printer.
    QCoro::Task<> printReceipt(ReceiptData receipt) override;

private:
    QString m_printerName;
    int m_paperWidthMm;
};
