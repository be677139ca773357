/*
 * Turns payments, refund shares and returned units into the money lines of a receipt.
 * storedPayments parses the JSON kept with a sale into the input form that salePaymentLines takes,
 * so a stored sale prints through the same code as fresh payments. refundLines and returnedLine
 * serve the return side: the first shows what was handed back, the second marks a copy of the
 * sale.
 */
#include "sale_receipts.h"

#include "utils/json.h"
#include "utils/money.h"
#include "utils/vocabulary.h"

#include <utility>

using namespace Qt::StringLiterals;

QList<ReceiptPayment> salePaymentLines(const QList<SalePaymentInput> &payments,
    const QString &currencyCode, const QString &rateText, std::optional<qint64> tenderedMinor)
{
    QList<ReceiptPayment> lines;
    for (const SalePaymentInput &payment : payments) {
        lines.append({.label = paymentWordLabel(payment.method).toUpper(),
            .amountMinor = payment.amountMinor,
            .currencyCode = currencyCode,
            .rateText = rateText});
        // The exchange empties tenderedMinor, so only the first cash line gets it: with 2000
        // tendered and two cash payments, the first shows 2000 and the second nothing.
        if (isCash(payment.method))
            lines.last().tenderedMinor = std::exchange(tenderedMinor, std::nullopt);
    }
    return lines;
}

QList<SalePaymentInput> storedPayments(const Sale &sale)
{
    const Json payments = parseJsonOrDiscarded(toStd(sale.paymentsJson));
    // Text that is not a JSON array gives no payments rather than an error.
    if (!payments.is_array())
        return {};
    QList<SalePaymentInput> read;
    for (const Json &payment : payments) {
        // One unreadable entry discards the whole list, including those already read, so a receipt
        // never shows part of the payments as if it were all of them.
        if (!payment.is_object() || !payment.contains("method") || !payment["method"].is_string())
            return {};
        const std::optional<qint64> amount = lenientAmount(payment, "amountMinor");
        if (!amount)
            return {};
        read.append({QString::fromStdString(payment["method"].get<std::string>()), *amount});
    }
    return read;
}

QList<ReceiptPayment> refundLines(
    const QList<RefundShare> &shares, const QString &currencyCode, const QString &rateText)
{
    QList<ReceiptPayment> lines;
    for (const RefundShare &share : shares) {
        lines.append({.label = u"REFUND "_s + paymentWordLabel(share.method).toUpper(),
            .amountMinor = share.amountMinor,
            .currencyCode = currencyCode,
            .rateText = rateText});
    }
    return lines;
}

std::optional<ReceiptPayment> returnedLine(
    const Sale &sale, const QList<SaleLine> &lines, const QString &baseCurrency)
{
    QString label;
    if (sale.status == SaleStatus::returned)
        label = u"RETURNED"_s;
    else if (sale.status == SaleStatus::partiallyReturned)
        label = u"PARTLY RETURNED"_s;
    else
        return std::nullopt;
    // Counts returned units, not sold ones: 3 sold at 150 with 2 returned gives 300.
    LinesTotal returned;
    for (const SaleLine &line : lines)
        returned.add(line.returnedQuantity, line.unitPriceMinor);
    // No rate is set, because the amount is already in the base currency.
    return ReceiptPayment{
        .label = label, .amountMinor = returned.value().value_or(0), .currencyCode = baseCurrency};
}
