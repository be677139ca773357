#include "till_reconciliation.h"

#include "utils/json.h"
#include "utils/money.h"
#include "utils/vocabulary.h"

#include <QtNumeric>

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A typed amount beyond this is no till float: it is read as nothing rather than overflow.
constexpr double largestFieldAmount = 1e11;
constexpr qint64 varianceErrorMinor = 500;

// Adds each payment to its method's sum; false once the payments cannot be read, keeping what
// was added before. Amounts below zero or whose sum does not fit are no money this terminal
// took: they count as unreadable.
bool addPayments(const Sale &sale, QMap<QString, qint64> &sums)
{
    const Json payments = parseJsonOrDiscarded(toStd(sale.paymentsJson));
    if (!payments.is_array() || payments.empty())
        return false;
    for (const Json &payment : payments) {
        if (!payment.is_object())
            return false;
        const auto method = payment.find("method");
        const QString name = method != payment.end() && method->is_string()
            ? QString::fromStdString(method->get<std::string>())
            : sale.paymentMethod;
        const std::optional<qint64> amount = lenientAmount(payment, "amountMinor");
        qint64 sum = 0;
        if (!amount || qAddOverflow(sums.value(name), *amount, &sum))
            return false;
        sums[name] = sum;
    }
    return true;
}

} // namespace

QMap<QString, qint64> amountsByMethodForSale(const Sale &sale)
{
    QMap<QString, qint64> sums{
        {PaymentWord::cash, 0}, {PaymentWord::card, 0}, {PaymentWord::mobile, 0}};
    if (!addPayments(sale, sums))
        sums[sale.paymentMethod] = sale.totalMinor;
    return sums;
}

TillTotals computeTotals(
    const QList<Sale> &sales, const QList<Refund> &refunds, const QString &baseCurrency)
{
    TillTotals totals;
    const auto cashIn = [&](const QString &currency) -> qint64 & {
        return currency == baseCurrency ? totals.cashMinor : totals.otherCashMinor[currency];
    };
    const auto add = [](qint64 &sum, qint64 amount) { sum = saturatedSum(sum, amount); };
    for (const Sale &sale : sales) {
        const QMap<QString, qint64> amounts = amountsByMethodForSale(sale);
        // The cash went into the drawer whatever happened to the sale later; a refund takes
        // out what it handed back, when it handed it back.
        add(cashIn(sale.currencyCode), amounts.value(PaymentWord::cash));
        if (sale.status != SaleStatus::returned) {
            add(totals.cardMinor, toBaseMinor(amounts.value(PaymentWord::card), sale.exchangeRate));
            add(totals.mobileMinor,
                toBaseMinor(amounts.value(PaymentWord::mobile), sale.exchangeRate));
            ++totals.transactionCount;
        }
        totals.listedSales.append(sale);
    }
    for (const Refund &refund : refunds) {
        if (!isCash(refund.method))
            continue;
        if (refund.currencyCode == baseCurrency) {
            add(totals.cashRefundsMinor, refund.amountMinor);
        } else {
            qint64 &taken = totals.otherCashMinor[refund.currencyCode];
            taken = saturatedDifference(taken, refund.amountMinor);
        }
    }
    return totals;
}

QList<Sale> salesOfUtcDay(const QList<Sale> &sales, const QDateTime &now)
{
    const QDateTime startOfDay(now.toUTC().date(), QTime(0, 0), Qt::UTC);
    QList<Sale> today;
    for (const Sale &sale : sales) {
        if (sale.completedAt >= startOfDay && sale.status != SaleStatus::returned)
            today.append(sale);
    }
    return today;
}

qint64 usdFieldMinor(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > largestFieldAmount)
        return 0;
    // Through the shortest decimal text of the product, so that 1.005 gives 101 as typed, as the
    // payment dialog reads amounts, and not the 100 of its binary value 100.4999…
    return roundMinor(QString::number(value * 100, 'g', 15).toDouble());
}

qint64 expectedCashMinor(qint64 openingMinor, const TillTotals &totals)
{
    return saturatedDifference(
        saturatedSum(openingMinor, totals.cashMinor), totals.cashRefundsMinor);
}

QString varianceLabel(qint64 varianceMinor)
{
    if (varianceMinor == 0)
        return u"Drawer balanced"_s;
    if (varianceMinor > 0)
        return u"Over by "_s + formatMoney(u"USD"_s, varianceMinor);
    return u"Short by "_s + formatMoney(u"USD"_s, -varianceMinor);
}

QString varianceTone(qint64 varianceMinor)
{
    if (varianceMinor == 0)
        return u"good"_s;
    return std::llabs(varianceMinor) >= varianceErrorMinor ? u"error"_s : u"attention"_s;
}

bool closeNeedsApproval(qint64 varianceMinor, qint64 thresholdMinor)
{
    return std::llabs(varianceMinor) >= thresholdMinor;
}
