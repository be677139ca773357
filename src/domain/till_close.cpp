/*
 * Closes a till in a fixed order: print the Z-report, close the till, then note an approved
 * variance in the audit trail. An exception at one step keeps the later ones from running.
 * countsText supplies the wording of the audit entry.
 */
#include "till_close.h"

#include "data/audit_trail.h"
#include "services/shift_report.h"
#include "utils/money.h"
#include "utils/vocabulary.h"

using namespace Qt::StringLiterals;

namespace {

// "a variance of -0.50 USD (counted 79.50, expected 80.00)" for each counted currency.
QString countsText(const TillLedger &ledger)
{
    QStringList counts;
    for (const DrawerCash &cash : ledger.cash) {
        // varianceMinor has a value exactly when countedMinor has one, so this test covers both
        // dereferences below.
        if (!cash.countedMinor)
            continue;
        counts << u"a variance of %1 %2 (counted %3, expected %4)"_s.arg(
            decimalText(*cash.varianceMinor()), cash.currencyCode, decimalText(*cash.countedMinor),
            decimalText(cash.expectedMinor()));
    }
    return counts.join(u"; "_s);
}

} // namespace

QCoro::Task<> closeTillWithZReport(AppState &state, PosTerminalSettings settings,
    TillLedger counted, TillReportHeading heading, std::optional<Employee> approver)
{
    const QString cashier = state.cashierName();
    // Copied now because heading is moved into the report, while the close and the audit entry
    // still need the id.
    const QString sessionId = heading.sessionId;
    heading.title = u"Z-Report"_s;
    co_await printShiftReport(std::move(settings), tillReport(counted, std::move(heading)));
    // The back office hears of the base currency's drawer only, as it always has.
    const DrawerCash &base = counted.baseCash();
    co_await state.closeTill(base.countedMinor.value_or(0), base.expectedMinor(), sessionId,
        base.varianceMinor().value_or(0));
    // Comes after closeTill, so an approval is noted only for a till that did close; without an
    // approver no entry is made.
    if (approver) {
        co_await state.auditTrail().append(AuditKind::varianceApproved, cashier, approver->fullName,
            u"Till %1 closed with %2"_s.arg(sessionId.left(8), countsText(counted)));
    }
}
