#pragma once

// The arithmetic of a till: what a list of sales took by payment method, the cash the drawer
// should hold in each currency, and how far the counted cash is from it. The drawer is counted
// in the base currency; cash taken in another currency is kept apart, in that currency, and
// never added to a base figure.

#include "data/tables.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

struct TillTotals {
    qint64 cashMinor = 0; // base-currency cash taken by every sale listed
    // Base value of the card and mobile payments of the sales not fully returned.
    qint64 cardMinor = 0;
    qint64 mobileMinor = 0;
    qint64 cashRefundsMinor = 0; // base-currency cash handed back by the refunds given
    // Cash taken in each other currency less what was handed back in it, by currency code.
    QMap<QString, qint64> otherCashMinor;
    qint64 transactionCount = 0; // sales not fully returned
    QList<Sale> listedSales; // every sale, in list order

    bool operator==(const TillTotals &) const = default;
};

// What the cashier counted at close, against what the drawer should hold (base currency).
struct DrawerCount {
    qint64 countedMinor = 0;
    qint64 expectedMinor = 0;
    qint64 varianceMinor = 0;
};

// "CASH", "CARD" and "MOBILE" always, plus any other method the payments name, summed as
// stored in the sale's currency. Payments that cannot be read from some point on leave what
// was read before it, and the sale's whole total goes to its own payment method.
QMap<QString, qint64> amountsByMethodForSale(const Sale &sale);

// The sales' takings and the cash the refunds handed back, whenever the returned sale was made:
// cash leaves the drawer that is open when it is handed back.
TillTotals computeTotals(
    const QList<Sale> &sales, const QList<Refund> &refunds, const QString &baseCurrency);

// The sales of the UTC day of `now` (from 00:00 UTC, not local midnight) that are not fully
// returned, in list order: the sales a closed till shows.
QList<Sale> salesOfUtcDay(const QList<Sale> &sales, const QDateTime &now);

// An amount typed in a USD field: anything that is not a finite, non-negative number is 0.
qint64 usdFieldMinor(const QString &text);

// The base-currency cash the drawer should hold: the float plus cash taken minus cash refunded.
qint64 expectedCashMinor(qint64 openingMinor, const TillTotals &totals);

// "Drawer balanced", "Over by USD 6.00" or "Short by USD 1.50".
QString varianceLabel(qint64 varianceMinor);

// The theme colour of a variance: "good" when balanced, "error" from USD 5.00 either way,
// "attention" between. Fixed, whatever approval threshold the terminal uses.
QString varianceTone(qint64 varianceMinor);

// A variance this far from zero needs a supervisor's PIN before the till closes.
bool closeNeedsApproval(qint64 varianceMinor, qint64 thresholdMinor);
