#include "till_close.h"

#include "data/audit_trail.h"
#include "services/shift_report.h"
#include "utils/money.h"
#include "utils/vocabulary.h"

using namespace Qt::StringLiterals;

QCoro::Task<> closeTillWithZReport(AppState &state, PosTerminalSettings settings,
    ShiftReportData report, DrawerCount count, QString sessionId, std::optional<Employee> approver)
{
    const QString cashier = state.cashierName();
    co_await printShiftReport(std::move(settings), std::move(report));
    co_await state.closeTill(
        count.countedMinor, count.expectedMinor, sessionId, count.varianceMinor);
    if (approver) {
        co_await state.auditTrail().append(AuditKind::varianceApproved, cashier, approver->fullName,
            u"Till %1 closed with a variance of %2 (counted %3, expected %4)"_s.arg(
                sessionId.left(8), decimalText(count.varianceMinor),
                decimalText(count.countedMinor), decimalText(count.expectedMinor)));
    }
}
