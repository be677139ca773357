#pragma once

// How a counted drawer reads against the ledger: the amounts the cashier types, the words and
// colour of a variance, and when a supervisor must approve it.

#include "domain/till_ledger.h"

#include <QString>

// An amount typed in a money field: anything that is not a finite, non-negative number is 0.
qint64 amountFieldMinor(const QString &text);

// "Drawer balanced", "Over by USD 6.00" or "Short by ZWG 1.50".
QString varianceLabel(const QString &currencyCode, qint64 varianceMinor);

// The theme colour of a variance: "good" when balanced, "error" from 5.00 either way,
// "attention" between. Fixed, whatever approval threshold the terminal uses.
QString varianceTone(qint64 varianceMinor);

// A variance this far from zero in base units needs a supervisor's PIN before the till closes.
bool closeNeedsApproval(qint64 varianceBaseMinor, qint64 thresholdMinor);

// Whether any counted currency of the ledger is that far off, each at its own rate.
bool countNeedsApproval(const TillLedger &ledger, qint64 thresholdMinor);

// "The drawer should hold only ZWG 10.80. Refund ZWG 37.13 anyway?" when a cash refund is more
// than the ledger expects in the drawer in that currency; none when the drawer holds enough.
std::optional<QString> refundBeyondDrawerQuestion(
    const TillLedger &ledger, const QString &currencyCode, qint64 cashMinor);
