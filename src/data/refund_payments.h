#pragma once

#include "tables.h"
#include "utils/json.h"

#include <QList>

// One payment's share of a refund: in base units, as the back office is told, and as it is
// handed back, in the sale's currency at the rate the sale was taken at.
struct RefundShare {
    QString method;
    qint64 baseMinor = 0;
    qint64 amountMinor = 0;

    bool operator==(const RefundShare &) const = default;
};

// The refund of a return, spread over the sale's own payments in proportion to what each paid.
// The last payment absorbs every rounding difference; a payment whose share comes to nothing
// gets no share. When the stored payments cannot be read, the whole refund goes to the sale's
// payment method. A refund total below 1 gives no shares.
QList<RefundShare> refundShares(const Sale &sale, qint64 refundTotal);

// What the customer gets back in the sale's currency.
qint64 refundHandedBack(const QList<RefundShare> &shares);

// The shares as the JSON array of refund entries the back office reads: base amounts under
// the sale's currency code at a rate of 1, as it has always been sent.
Json buildRefundPayments(const Sale &sale, const QList<RefundShare> &shares);
Json buildRefundPayments(const Sale &sale, qint64 refundTotal);
