/*
 * Works out a till's ledger from sales, refunds and counts already read, without any database
 * access. buildTillLedger splits each sale by payment method through amountsByMethodForSale, adds
 * cash to a drawer per currency and card and mobile to their own totals, then subtracts nothing
 * itself: refunds are kept apart, and DrawerCash and TillLedger take them off when asked. Running
 * sums saturate instead of wrapping. Drawer cash stays in its own currency, while overall sales
 * and refunds are in base units.
 */
#include "till_ledger.h"

#include "utils/json.h"
#include "utils/money.h"
#include "utils/vocabulary.h"

#include <QtNumeric>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// One stored payment: its method and amount in the sale's currency.
struct StoredPayment {
    QString method;
    qint64 amountMinor = 0;
};

// The payments as stored, up to the first one that cannot be read; false when they stop early
// or there are none. An amount below zero or past 64 bits is no money this terminal took.
bool readPayments(const Sale &sale, QList<StoredPayment> &payments)
{
    const Json stored = parseJsonOrDiscarded(toStd(sale.paymentsJson));
    // An empty array counts as unreadable too, so the caller falls back on the sale's own total
    // and method.
    if (!stored.is_array() || stored.empty())
        return false;
    for (const Json &payment : stored) {
        if (!payment.is_object())
            return false;
        const std::optional<qint64> amount = lenientAmount(payment, "amountMinor");
        if (!amount)
            return false;
        const auto method = payment.find("method");
        // A missing or non-text method does not spoil the payment: its amount is put under the
        // sale's main method.
        payments.append({method != payment.end() && method->is_string()
                ? QString::fromStdString(method->get<std::string>())
                : sale.paymentMethod,
            *amount});
    }
    return true;
}

void addTo(qint64 &sum, qint64 amount)
{
    // Pins the sum at the 64-bit limit, where plain addition would overflow, which is undefined
    // for signed integers.
    sum = saturatedSum(sum, amount);
}

void appendOnce(QStringList &methods, const QString &method)
{
    if (!methods.contains(method))
        methods.append(method);
}

QStringList methodsOfSale(const Sale &sale)
{
    QList<StoredPayment> payments;
    // Payments read before a bad one are ignored here, and the sale is listed under its main
    // method alone.
    if (!readPayments(sale, payments))
        return {sale.paymentMethod};
    QStringList methods;
    for (const StoredPayment &payment : payments)
        appendOnce(methods, payment.method);
    return methods;
}

// The refunds of one return, as one entry in the currency handed back.
QList<TillEntry> returnEntries(const QList<Refund> &refunds)
{
    QList<TillEntry> entries;
    // A return paid back as 500 cash and 300 card arrives as two refunds and leaves as one entry
    // of 800 with both methods. Sale, time and currency come from the first refund met.
    for (const Refund &refund : refunds) {
        auto same = std::find_if(entries.begin(), entries.end(),
            [&](const TillEntry &entry) { return entry.id == refund.returnId; });
        if (same == entries.end()) {
            entries.append({.kind = TillEntry::Kind::refund,
                .id = refund.returnId,
                .saleId = refund.saleId,
                .at = refund.returnedAt,
                .currencyCode = refund.currencyCode});
            // Appending may move the list's storage, so the iterator from the search is replaced
            // before it is used below.
            same = entries.end() - 1;
        }
        addTo(same->amountMinor, refund.amountMinor);
        appendOnce(same->methods, refund.method);
    }
    return entries;
}

QString rateOf(const QList<Currency> &currencies, const QString &code)
{
    for (const Currency &currency : currencies) {
        if (currency.code == code)
            return currency.rateToBase;
    }
    // A currency missing from the list gets the same rate text as the base drawer.
    return QString::number(kRateScale);
}

} // namespace

qint64 DrawerCash::expectedMinor() const
{
    // What should be in the drawer: a float of 5000, 12000 taken and 2000 refunded make 15000.
    return saturatedDifference(saturatedSum(floatMinor, takenMinor), refundedMinor);
}

std::optional<qint64> DrawerCash::varianceMinor() const
{
    // No count is kept distinct from a count of zero, which would be a shortage of everything
    // expected.
    if (!countedMinor)
        return std::nullopt;
    // Negative when cash is short: 7950 counted against 8000 expected gives -50.
    return saturatedDifference(*countedMinor, expectedMinor());
}

std::optional<qint64> DrawerCash::varianceBaseMinor() const
{
    const std::optional<qint64> variance = varianceMinor();
    if (!variance)
        return std::nullopt;
    // Converts at the drawer's own rate text, which buildTillLedger took from the currency list,
    // not at the rate of any one sale.
    return toBaseMinor(*variance, rateText);
}

qint64 TillLedger::netTakingsBaseMinor() const
{
    return saturatedDifference(salesBaseMinor, refundsBaseMinor);
}

QMap<QString, qint64> amountsByMethodForSale(const Sale &sale)
{
    // Starts with the three known methods at zero, so they are present in the result even when the
    // sale did not use them.
    QMap<QString, qint64> sums{
        {PaymentWord::cash, 0}, {PaymentWord::card, 0}, {PaymentWord::mobile, 0}};
    QList<StoredPayment> payments;
    bool whole = readPayments(sale, payments);
    for (const StoredPayment &payment : payments) {
        // A sum that does not fit is no money this terminal took: it counts as unreadable.
        qint64 sum = 0;
        // Tests the addition before storing it, so the map never holds a wrapped sum. Clearing
        // `whole` then brings in the sale's total below.
        if (qAddOverflow(sums.value(payment.method), payment.amountMinor, &sum)) {
            whole = false;
            break;
        }
        sums[payment.method] = sum;
    }
    // The total is kept in base units; the payments are in the sale's currency.
    if (!whole)
        sums[sale.paymentMethod] = fromBaseMinor(sale.totalMinor, sale.exchangeRate);
    return sums;
}

TillLedger buildTillLedger(const TillActivity &activity)
{
    TillLedger ledger{.baseCurrency = activity.baseCurrency,
        .drawerOpenedWithoutSale = activity.drawerOpenedWithoutSale};
    // Sorted by currency code, which fixes the order of the other drawers in the result.
    QMap<QString, DrawerCash> others;
    DrawerCash base{.currencyCode = activity.baseCurrency,
        .rateText = QString::number(kRateScale),
        .floatMinor = activity.openingFloatMinor};
    // Finds the drawer of a currency, creating it on first use with its code and rate. The base
    // currency has its own variable and never enters the map.
    const auto cashIn = [&](const QString &currency) -> DrawerCash & {
        if (currency == activity.baseCurrency)
            return base;
        DrawerCash &other = others[currency];
        other.currencyCode = currency;
        other.rateText = rateOf(activity.currencies, currency);
        return other;
    };
    for (const Sale &sale : activity.sales) {
        const QMap<QString, qint64> amounts = amountsByMethodForSale(sale);
        // Zero is skipped so that a card-only sale in another currency does not create an empty
        // cash drawer for it.
        if (const qint64 cash = amounts.value(PaymentWord::cash))
            addTo(cashIn(sale.currencyCode).takenMinor, cash);
        for (auto [word, takings] : {std::pair{PaymentWord::card, &ledger.card},
                 std::pair{PaymentWord::mobile, &ledger.mobile}}) {
            const qint64 amount = amounts.value(word);
            if (!amount)
                continue;
            addTo(takings->takenMinor[sale.currencyCode], amount);
            // Converted at the rate stored with the sale, so a later change of rate does not alter
            // these takings.
            addTo(takings->takenBaseMinor, toBaseMinor(amount, sale.exchangeRate));
        }
        // Taken from the sale's total, already in base units, and so independent of how its
        // payments were read.
        addTo(ledger.salesBaseMinor, sale.totalMinor);
        ++ledger.salesCount;
        // The entry shows the sale's currency, so the base total is converted back at the sale's
        // rate.
        ledger.entries.append({.kind = TillEntry::Kind::sale,
            .id = sale.id,
            .saleId = sale.id,
            .at = sale.completedAt,
            .currencyCode = sale.currencyCode,
            .amountMinor = fromBaseMinor(sale.totalMinor, sale.exchangeRate),
            .methods = methodsOfSale(sale),
            .saleStatus = sale.status});
    }
    for (const Refund &refund : activity.refunds) {
        addTo(ledger.refundsBaseMinor, refund.amountBaseMinor);
        // Cash leaves the drawer in the currency handed back; card and mobile refunds are tracked
        // in base units only. A refund by another method still counts in refundsBaseMinor.
        if (isCash(refund.method))
            addTo(cashIn(refund.currencyCode).refundedMinor, refund.amountMinor);
        else if (refund.method == PaymentWord::card)
            addTo(ledger.card.refundedBaseMinor, refund.amountBaseMinor);
        else if (refund.method == PaymentWord::mobile)
            addTo(ledger.mobile.refundedBaseMinor, refund.amountBaseMinor);
    }
    const QList<TillEntry> returns = returnEntries(activity.refunds);
    // Counts returns rather than refund rows: one return split over two payments counts once.
    ledger.returnsCount = returns.size();
    ledger.entries.append(returns);
    // Newest first. The sort is stable and sales were appended before returns, so at equal times a
    // sale stays ahead of a return.
    std::stable_sort(ledger.entries.begin(), ledger.entries.end(),
        [](const TillEntry &a, const TillEntry &b) { return a.at > b.at; });

    // Going through cashIn gives a drawer to a currency that was counted but saw no cash, so its
    // count is not lost.
    for (auto counted = activity.countedMinor.cbegin(); counted != activity.countedMinor.cend();
         ++counted)
        cashIn(counted.key()).countedMinor = counted.value();
    // Appended only now, after the counts were written into it, since the list takes a copy. The
    // base drawer always comes first, even with no cash taken.
    ledger.cash.append(base);
    ledger.cash.append(others.values());
    return ledger;
}

QDateTime startOfUtcDay(const QDateTime &now)
{
    // The day is cut in UTC, not local time: 01:30 at UTC+2 is 23:30 UTC the day before, so the
    // start is that earlier day's midnight.
    return QDateTime(now.toUTC().date(), QTime(0, 0), Qt::UTC);
}

QList<Sale> salesOfUtcDay(const QList<Sale> &sales, const QDateTime &now)
{
    const QDateTime startOfDay = startOfUtcDay(now);
    QList<Sale> today;
    for (const Sale &sale : sales) {
        // A sale completed exactly at midnight belongs to the new day. The order of the input is
        // kept.
        if (sale.completedAt >= startOfDay)
            today.append(sale);
    }
    return today;
}
