#include "refund_payments.h"

#include "utils/money.h"

#include <QtNumeric>

#include <optional>
#include <string>

namespace {

Json refundEntry(const QString &method, const QString &currencyCode, qint64 amountMinor)
{
    const std::string amount = std::to_string(amountMinor);
    // The refund is already in the sale's currency, so no conversion applies.
    return {{"method", toStd(method)}, {"currencyCode", toStd(currencyCode)},
        {"amountMinor", amount}, {"amountBaseMinor", amount}, {"exchangeRate", "1000000"}};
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

// None when the stored payments cannot carry the split. Overflow counts as unreadable too:
// amounts that large are not money this terminal took.
std::optional<Json> splitOverPayments(const Sale &sale, qint64 refundTotal)
{
    const Json payments = Json::parse(toStd(sale.paymentsJson), nullptr, false);
    if (!payments.is_array() || payments.empty())
        return std::nullopt;

    QList<QString> methods;
    qint64 paidTotal = 0;
    for (const Json &payment : payments) {
        if (!payment.is_object())
            return std::nullopt;
        const std::optional<QString> method = paymentMethod(payment, sale);
        if (!method || qAddOverflow(paidTotal, lenientInteger(payment, "amountMinor"), &paidTotal))
            return std::nullopt;
        methods.append(*method);
    }
    if (paidTotal <= 0)
        return std::nullopt;

    Json entries = Json::array();
    qint64 sharedSoFar = 0;
    for (qsizetype i = 0; i < methods.size(); ++i) {
        qint64 share = 0;
        if (i + 1 == methods.size()) {
            if (qSubOverflow(refundTotal, sharedSoFar, &share))
                return std::nullopt;
        } else {
            qint64 product = 0;
            if (qMulOverflow(refundTotal,
                    lenientInteger(payments[static_cast<std::size_t>(i)], "amountMinor"), &product))
                return std::nullopt;
            share = roundMinor(static_cast<double>(product) / static_cast<double>(paidTotal));
        }
        if (share > 0)
            entries.push_back(refundEntry(methods[i], sale.currencyCode, share));
        if (qAddOverflow(sharedSoFar, share, &sharedSoFar))
            return std::nullopt;
    }
    return entries;
}

} // namespace

Json buildRefundPayments(const Sale &sale, qint64 refundTotal)
{
    if (refundTotal < 1)
        return Json::array();
    if (std::optional<Json> split = splitOverPayments(sale, refundTotal))
        return std::move(*split);
    return Json::array({refundEntry(sale.paymentMethod, sale.currencyCode, refundTotal)});
}
