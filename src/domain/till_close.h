#pragma once

// Ending a shift, as the terminal does it whatever screen is shown: the Z-report printed, then
// the till closed with its count. A printer that fails leaves the till open and nothing written,
// so the cashier fixes the printer and closes again.

#include "app_state.h"
#include "domain/till_report.h"
#include "services/pos_settings.h"

// `counted` is the till's ledger with every currency's count. The state outlasts any screen that
// asked; failures reach the caller. A close whose variance a supervisor approved names them in
// the audit trail.
QCoro::Task<> closeTillWithZReport(AppState &state, PosTerminalSettings settings,
    TillLedger counted, TillReportHeading heading, std::optional<Employee> approver = std::nullopt);
