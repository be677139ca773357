#include "receipt_formatter.h"

#include "services/esc_pos_commands.h"
#include "services/esc_pos_image.h"
#include "services/esc_pos_qr.h"
#include "services/printer_code_page.h"
#include "services/receipt_layout.h"
#include "utils/money.h"

#include <QStringList>

using namespace Qt::StringLiterals;
using namespace receiptlayout;

namespace {

// Text from the back office or the settings never reaches a printer as a command: every control
// character (C0, DEL, C1) becomes a space. A line feed is kept only where it separates the
// header's lines.
QString printable(QString text, bool keepLineFeeds = false)
{
    for (QChar &c : text) {
        const char16_t unit = c.unicode();
        const bool control = unit < 0x20 || (unit >= 0x7f && unit <= 0x9f);
        if (control && !(keepLineFeeds && unit == u'\n'))
            c = u' ';
    }
    return text;
}

// A cut by UTF-16 units can leave half a character behind; it becomes U+FFFD, as UTF-8
// encoders write it, instead of the "?" Qt's encoder writes.
QString wholeCharacters(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

ReceiptData printable(ReceiptData receipt)
{
    receipt.header = printable(receipt.header, true);
    receipt.idLabel = printable(receipt.idLabel);
    receipt.saleId = printable(receipt.saleId);
    receipt.currencyCode = printable(receipt.currencyCode);
    for (ReceiptLine &line : receipt.lines) {
        line.description = printable(line.description);
        line.currencyCode = printable(line.currencyCode);
        if (line.serialNumber)
            line.serialNumber = printable(*line.serialNumber);
    }
    if (receipt.fiscalNumber)
        receipt.fiscalNumber = printable(*receipt.fiscalNumber);
    if (receipt.fiscalQrUrl)
        receipt.fiscalQrUrl = printable(*receipt.fiscalQrUrl);
    receipt.scanCode = printable(receipt.scanCode);
    for (ReceiptPayment &payment : receipt.payments) {
        payment.label = printable(payment.label);
        payment.currencyCode = printable(payment.currencyCode);
    }
    return receipt;
}

ShiftReportData printable(ShiftReportData report)
{
    report.title = printable(report.title);
    report.sessionId = printable(report.sessionId);
    report.cashierName = printable(report.cashierName);
    report.storeName = printable(report.storeName);
    report.baseCurrency = printable(report.baseCurrency);
    for (ShiftReportCurrency &other : report.otherCurrencies)
        other.currencyCode = printable(other.currencyCode);
    return report;
}

// What was paid or handed back, each in its own currency, under the TOTAL; a cash payment that
// was handed over with more than it is followed by what was tendered and the change.
void appendPayments(QStringList &lines, const ReceiptData &receipt, int width)
{
    for (const ReceiptPayment &payment : receipt.payments) {
        lines << columns(payment.label, money(payment.amountMinor, payment.currencyCode), width);
        if (payment.rateText && payment.currencyCode != receipt.currencyCode) {
            lines << columns(u"Rate"_s,
                u"1 %1 = %2 %3"_s.arg(
                    receipt.currencyCode, rateDecimalText(*payment.rateText), payment.currencyCode),
                width);
        }
        if (payment.tenderedMinor) {
            lines << columns(
                u"TENDERED"_s, money(*payment.tenderedMinor, payment.currencyCode), width);
            lines << columns(u"CHANGE"_s,
                money(*payment.tenderedMinor - payment.amountMinor, payment.currencyCode), width);
        }
    }
}

// The lines above the rule that starts the body, and which of them holds the fiscal link: an
// ESC/POS receipt prints the whole link as a QR code right under it.
struct ReceiptHead {
    QStringList lines;
    std::optional<qsizetype> fiscalLinkLine;
};

ReceiptHead receiptHead(const ReceiptData &receipt, int width)
{
    ReceiptHead head;
    // A header of several lines (the return receipt's) is centred line by line, so no line's
    // tail is lost to the width of the whole.
    head.lines << centerEachLine(receipt.header, width).split(u'\n');
    head.lines << center(receipt.idLabel + u' ' + receipt.saleId, width);
    if (receipt.fiscalNumber && !receipt.fiscalNumber->isEmpty())
        head.lines << center(u"Fiscal: "_s + *receipt.fiscalNumber, width);
    else if (receipt.fiscalPending)
        head.lines << center(u"Fiscal: PENDING"_s, width);
    if (receipt.fiscalQrUrl && !receipt.fiscalQrUrl->isEmpty()) {
        head.lines << center(u"Verify:"_s, width) << center(*receipt.fiscalQrUrl, width);
        head.fiscalLinkLine = head.lines.size() - 1;
    }
    head.lines << center(formatTimestamp(receipt.createdAt), width);
    return head;
}

// The line under a sale receipt's QR code, which a cashier can type instead of scanning.
QString referenceLine(const ReceiptData &receipt, int width)
{
    return center(u"Ref "_s + receipt.scanCode.left(8), width);
}

} // namespace

QString ReceiptFormatter::formatText(const ReceiptData &given, int paperWidthMm)
{
    // A shift report was laid out, and made printable, by formatShiftReport.
    if (!given.documentText.isEmpty())
        return given.documentText;
    const ReceiptData receipt = printable(given);
    const int width = lineWidth(paperWidthMm);
    QStringList lines = receiptHead(receipt, width).lines;
    lines << rule(width);
    for (const ReceiptLine &line : receipt.lines) {
        LinesTotal amount;
        amount.add(line.quantity, line.unitPriceMinor);
        const QString currency
            = line.currencyCode.isEmpty() ? receipt.currencyCode : line.currencyCode;
        // A product that does not fit is never printed wrapped; producers refuse such lines.
        lines << columns(u"%1x %2"_s.arg(line.quantity).arg(line.description),
            amount.value() ? money(*amount.value(), currency) : u"-"_s, width);
        if (line.serialNumber)
            lines << columns(u"  S/N "_s + *line.serialNumber, {}, width);
    }
    lines << rule(width);
    lines << columns(u"TOTAL"_s, money(receipt.totalMinor, receipt.currencyCode), width);
    appendPayments(lines, receipt, width);
    lines << QString();
    lines << center(u"Thank you for your business"_s, width);
    if (!receipt.scanCode.isEmpty())
        lines << referenceLine(receipt, width);
    return wholeCharacters(lines.join(u'\n') + u'\n');
}

QByteArray ReceiptFormatter::formatEscPos(
    const ReceiptData &receipt, int paperWidthMm, PrinterCharacterSet characterSet)
{
    QByteArray stream = escpos::initialise.toByteArray() + selectCharacterSet(characterSet);
    if (!receipt.logoBytes.isEmpty())
        stream += EscPosImageEncoder::encode(receipt.logoBytes, paperWidthMm);
    stream += escpos::alignCentre;
    // The header block stays centred; the first line drawn with "-" (normally the rule under
    // the time) starts the left-aligned body. The text ends in a line feed, so the last piece is
    // empty and still gets its own feed.
    bool leftAligned = false;
    ReceiptData body = receipt;
    body.scanCode.clear(); // its code and reference line follow the body
    const QStringList pieces = formatText(body, paperWidthMm).split(u'\n');
    // The fiscal link, cut at the paper's width, is followed by all of it as a centred QR code,
    // whatever the header's lines have done to the alignment.
    const ReceiptData printed = printable(receipt);
    const std::optional<qsizetype> fiscalLinkLine
        = receiptHead(printed, lineWidth(paperWidthMm)).fiscalLinkLine;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces[i];
        if (!leftAligned && piece.startsWith(u'-')) {
            stream += escpos::alignLeft;
            leftAligned = true;
        }
        stream += encodeForPrinter(piece, characterSet);
        stream += escpos::lineFeed;
        if (i == fiscalLinkLine) {
            if (leftAligned)
                stream += escpos::alignCentre;
            stream += escPosQrCode(printed.fiscalQrUrl->toUtf8(), paperWidthMm);
            if (leftAligned)
                stream += escpos::alignLeft;
        }
    }
    if (!printed.scanCode.isEmpty()) {
        stream += escpos::alignCentre;
        stream += escPosQrCode(printed.scanCode.toUtf8(), paperWidthMm);
        stream += encodeForPrinter(referenceLine(printed, lineWidth(paperWidthMm)), characterSet);
        stream += escpos::lineFeed;
    }
    // Two more lines carry the last printed one past the cutter.
    stream += escpos::lineFeed;
    stream += escpos::lineFeed;
    stream += escpos::cut;
    return stream;
}

QByteArray ReceiptFormatter::formatDrawerPulse(CashDrawerPin pin)
{
    QByteArray stream = escpos::initialise.toByteArray();
    stream += escpos::drawerPulse;
    stream += pin == CashDrawerPin::pin5 ? '\x01' : '\x00';
    stream += escpos::drawerPulseOn;
    stream += escpos::drawerPulseOff;
    return stream;
}

QString ReceiptFormatter::formatShiftReport(const ShiftReportData &given, int paperWidthMm)
{
    const ShiftReportData report = printable(given);
    const int width = lineWidth(paperWidthMm);
    QStringList lines;
    lines << center(report.storeName, width) << center(report.title, width)
          << center(formatTimestamp(report.generatedAt), width) << rule(width);
    lines << columns(u"Cashier"_s, report.cashierName, width);
    lines << columns(u"Session"_s, report.sessionId.left(8) + u'\u2026', width);
    lines << rule(width);
    const auto figureIn = [&](const QString &currency, const QString &label, qint64 amountMinor) {
        lines << columns(label, money(amountMinor, currency), width);
    };
    const auto figure = [&](const QString &label, qint64 amountMinor) {
        figureIn(report.baseCurrency, label, amountMinor);
    };
    const auto figureIfAny = [&](const QString &label, qint64 amountMinor) {
        if (amountMinor)
            figure(label, amountMinor);
    };
    figure(u"Opening float"_s, report.openingFloatMinor);
    figure(u"Cash sales"_s, report.cashSalesMinor);
    figure(u"Card sales"_s, report.cardSalesMinor);
    figure(u"Mobile sales"_s, report.mobileSalesMinor);
    figure(u"Cash refunds"_s, report.cashRefundsMinor);
    figureIfAny(u"Card refunds"_s, report.cardRefundsMinor);
    figureIfAny(u"Mobile refunds"_s, report.mobileRefundsMinor);
    lines << columns(u"Transactions"_s, QString::number(report.transactionCount), width);
    lines << u"Drawer opened without sale: %1"_s.arg(report.drawerOpenedWithoutSale);
    if (report.expectedMinor)
        figure(u"Expected cash"_s, *report.expectedMinor);
    if (report.countedMinor)
        figure(u"Counted cash"_s, *report.countedMinor);
    if (report.varianceMinor)
        figure(u"Variance"_s, *report.varianceMinor);
    // Each other currency's drawer reconciles on its own, in that currency.
    for (const ShiftReportCurrency &other : report.otherCurrencies) {
        const QString &code = other.currencyCode;
        lines << rule(width);
        figureIn(code, code + u" cash taken"_s, other.cashTakenMinor);
        figureIn(code, code + u" cash refunds"_s, other.cashRefundsMinor);
        if (other.cardSalesMinor)
            figureIn(code, code + u" card sales"_s, other.cardSalesMinor);
        if (other.mobileSalesMinor)
            figureIn(code, code + u" mobile sales"_s, other.mobileSalesMinor);
        figureIn(code, code + u" expected cash"_s, other.expectedMinor);
        if (other.countedMinor)
            figureIn(code, code + u" counted cash"_s, *other.countedMinor);
        if (other.varianceMinor)
            figureIn(code, code + u" variance"_s, *other.varianceMinor);
    }
    lines << rule(width);
    lines << columns(u"Returns"_s, QString::number(report.returnCount), width);
    figure(u"Net takings"_s, report.netTakingsMinor);
    lines << QString();
    return wholeCharacters(lines.join(u'\n') + u'\n');
}
