#include "sale_receipts.h"

#include "utils/json.h"

using namespace Qt::StringLiterals;

QList<ReceiptPayment> salePaymentLines(
    const QList<SalePaymentInput> &payments, const QString &currencyCode, const QString &rateText)
{
    QList<ReceiptPayment> lines;
    for (const SalePaymentInput &payment : payments) {
        lines.append({.label = payment.method,
            .amountMinor = payment.amountMinor,
            .currencyCode = currencyCode,
            .rateText = rateText});
    }
    return lines;
}

QList<SalePaymentInput> storedPayments(const Sale &sale)
{
    const Json payments = parseJsonOrDiscarded(toStd(sale.paymentsJson));
    if (!payments.is_array())
        return {};
    QList<SalePaymentInput> read;
    for (const Json &payment : payments) {
        if (!payment.is_object() || !payment.contains("method") || !payment["method"].is_string())
            return {};
        const std::optional<qint64> amount = lenientAmount(payment, "amountMinor");
        if (!amount)
            return {};
        read.append({QString::fromStdString(payment["method"].get<std::string>()), *amount});
    }
    return read;
}

QList<ReceiptPayment> refundLines(const QList<RefundShare> &shares, const QString &currencyCode)
{
    QList<ReceiptPayment> lines;
    for (const RefundShare &share : shares) {
        lines.append({.label = u"REFUND "_s + share.method,
            .amountMinor = share.amountMinor,
            .currencyCode = currencyCode});
    }
    return lines;
}
