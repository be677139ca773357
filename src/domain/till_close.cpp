#include "till_close.h"

#include "services/shift_report.h"

QCoro::Task<> closeTillWithZReport(AppState &state, PosTerminalSettings settings,
    ShiftReportData report, DrawerCount count, QString sessionId)
{
    co_await printShiftReport(std::move(settings), std::move(report));
    co_await state.closeTill(
        count.countedMinor, count.expectedMinor, sessionId, count.varianceMinor);
}
