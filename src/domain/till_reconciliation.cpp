/*
 * Judges a counted drawer by its variance, where above zero means too much cash and below zero too
 * little. Wording and colour use the minor units passed in, while approval compares base units
 * with the caller's threshold. The refund question looks at expected cash instead, so it needs no
 * count.
 */
#include "till_reconciliation.h"

#include "utils/money.h"

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 varianceErrorMinor = 500;

} // namespace

qint64 amountFieldMinor(const QString &text)
{
    return std::max<qint64>(0, parseMinor(text));
}

QString varianceLabel(const QString &currencyCode, qint64 varianceMinor)
{
    if (varianceMinor == 0)
        return u"Drawer balanced"_s;
    if (varianceMinor > 0)
        return u"Over by "_s + formatMoney(currencyCode, varianceMinor);
    return u"Short by "_s + formatMoney(currencyCode, -varianceMinor);
}

QString varianceTone(qint64 varianceMinor)
{
    if (varianceMinor == 0)
        return u"good"_s;
    // 500 and -500 are both "error" already; 499 is still "attention".
    return std::llabs(varianceMinor) >= varianceErrorMinor ? u"error"_s : u"attention"_s;
}

bool closeNeedsApproval(qint64 varianceBaseMinor, qint64 thresholdMinor)
{
    return std::llabs(varianceBaseMinor) >= thresholdMinor;
}

bool countNeedsApproval(const TillLedger &ledger, qint64 thresholdMinor)
{
    // A currency without a variance is passed over, so a ledger where none has one needs no
    // approval.
    for (const DrawerCash &cash : ledger.cash) {
        if (const std::optional<qint64> variance = cash.varianceBaseMinor();
            variance && closeNeedsApproval(*variance, thresholdMinor))
            return true;
    }
    return false;
}

std::optional<QString> refundBeyondDrawerQuestion(
    const TillLedger &ledger, const QString &currencyCode, qint64 cashMinor)
{
    // A currency without a drawer entry stays at 0, so any cash refund above zero in it raises the
    // question.
    qint64 expected = 0;
    for (const DrawerCash &cash : ledger.cash) {
        if (cash.currencyCode == currencyCode)
            expected = cash.expectedMinor();
    }
    if (cashMinor <= expected)
        return std::nullopt;
    return u"The drawer should hold only %1. Refund %2 anyway?"_s.arg(
        formatMoney(currencyCode, expected), formatMoney(currencyCode, cashMinor));
}
