#pragma once

// Lays printed documents out as fixed-width text, and receipts as the ESC/POS byte stream that
// thermal printers take. Pure functions of their inputs (apart from the process-wide logo cache),
// so they may run on the interface thread.

#include "services/pos_settings.h"
#include "services/receipt_models.h"

#include <QByteArray>
#include <QString>

class ReceiptFormatter
{
public:
    ReceiptFormatter() = delete;

    // Paper widths are in millimetres (58 or 80). Every line of the text ends in a line feed.
    static QString formatText(const ReceiptData &receipt, int paperWidthMm);
    // The text in `characterSet`, selected after the initialise command.
    static QByteArray formatEscPos(const ReceiptData &receipt, int paperWidthMm,
        PrinterCharacterSet characterSet = PrinterCharacterSet::utf8);
    // A job of its own that opens the cash drawer and prints nothing.
    static QByteArray formatDrawerPulse(CashDrawerPin pin);
    static QString formatShiftReport(const ShiftReportData &report, int paperWidthMm);
};
