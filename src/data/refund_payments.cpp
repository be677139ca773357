/*
 * Splits a refund in base units over the payments stored with a sale, then renders the shares as
 * JSON. The split is attempted first from the sale's payments text; if that gives up at any point,
 * the whole refund becomes one share under the sale's own method. Both the handed-back total and
 * the JSON are derived from the same shares, so compute those once and pass them on.
 */
#include "refund_payments.h"

#include "utils/money.h"

#include <QtNumeric>

#include <optional>
#include <string>

namespace {

RefundShare share(const QString &method, qint64 baseMinor, const Sale &sale)
{
    // Each share is converted on its own, so the converted shares may add up to slightly more or
    // less than the whole refund converted at once.
    return {.method = method,
        .baseMinor = baseMinor,
        .amountMinor = fromBaseMinor(baseMinor, sale.exchangeRate)};
}

// The payment's own method, the sale's when it names none, nothing when the member is not text.
std::optional<QString> paymentMethod(const Json &payment, const Sale &sale)
{
    const auto method = payment.find("method");
    if (method == payment.end() || method->is_null())
        return sale.paymentMethod;
    if (!method->is_string())
        return std::nullopt;
    return QString::fromStdString(method->get<std::string>());
}

// None when the stored payments cannot carry the split. Overflow and amounts below zero count as
// unreadable too: they are not money this terminal took.
std::optional<QList<RefundShare>> splitOverPayments(const Sale &sale, qint64 refundTotal)
{
    // Text that is not a non-empty array sends the caller to its single-share fallback.
    const Json payments = parseJsonOrDiscarded(toStd(sale.paymentsJson));
    if (!payments.is_array() || payments.empty())
        return std::nullopt;

    QList<QString> methods;
    QList<qint64> amounts;
    qint64 paidTotal = 0;
    for (const Json &payment : payments) {
        // One bad entry gives up the whole split, because leaving it out would shift its part onto
        // the other payments.
        if (!payment.is_object())
            return std::nullopt;
        const std::optional<QString> method = paymentMethod(payment, sale);
        const std::optional<qint64> amount = lenientAmount(payment, "amountMinor");
        if (!method || !amount || qAddOverflow(paidTotal, *amount, &paidTotal))
            return std::nullopt;
        methods.append(*method);
        amounts.append(*amount);
    }
    // Guards the division below, for example when every payment is zero.
    if (paidTotal <= 0)
        return std::nullopt;

    QList<RefundShare> shares;
    qint64 sharedSoFar = 0;
    for (qsizetype i = 0; i < methods.size(); ++i) {
        qint64 baseMinor = 0;
        // The last payment takes what is left, not its own quotient. With payments of 500 and 300
        // and a refund of 400, the first gets 400 * 500 / 800 = 250 and the last 400 - 250 = 150.
        if (i + 1 == methods.size()) {
            if (qSubOverflow(refundTotal, sharedSoFar, &baseMinor))
                return std::nullopt;
        } else {
            // Multiplying in integers before dividing keeps the product exact and lets an overflow
            // be caught.
            qint64 product = 0;
            if (qMulOverflow(refundTotal, amounts[i], &product))
                return std::nullopt;
            baseMinor = roundMinor(static_cast<double>(product) / static_cast<double>(paidTotal));
        }
        if (baseMinor > 0)
            shares.append(share(methods[i], baseMinor, sale));
        if (qAddOverflow(sharedSoFar, baseMinor, &sharedSoFar))
            return std::nullopt;
    }
    return shares;
}

} // namespace

QList<RefundShare> refundShares(const Sale &sale, qint64 refundTotal)
{
    if (refundTotal < 1)
        return {};
    if (std::optional<QList<RefundShare>> split = splitOverPayments(sale, refundTotal))
        return std::move(*split);
    return {share(sale.paymentMethod, refundTotal, sale)};
}

qint64 refundHandedBack(const QList<RefundShare> &shares)
{
    qint64 total = 0;
    for (const RefundShare &share : shares)
        total = saturatedSum(total, share.amountMinor);
    return total;
}

Json buildRefundPayments(const Sale &sale, const QList<RefundShare> &shares)
{
    Json entries = Json::array();
    for (const RefundShare &share : shares) {
        // Both amount fields carry the base amount, as text; amountMinor of the share, in the
        // sale's currency, is not sent.
        const std::string amount = std::to_string(share.baseMinor);
        entries.push_back(
            {{"method", toStd(share.method)}, {"currencyCode", toStd(sale.currencyCode)},
                {"amountMinor", amount}, {"amountBaseMinor", amount}, {"exchangeRate", "1000000"}});
    }
    return entries;
}

Json buildRefundPayments(const Sale &sale, qint64 refundTotal)
{
    return buildRefundPayments(sale, refundShares(sale, refundTotal));
}
