#pragma once

// X- and Z-reports go to the terminal's receipt output: the same lines of text to the console, a
// file or any printer.

#include "services/pos_settings.h"
#include "services/receipt_models.h"

#include <QCoroTask>

// One copy whatever the copy count, and the auto-print switch does not apply; nothing at all when
// printing is disabled. Every failure of the output passes to the caller.
QCoro::Task<> printShiftReport(PosTerminalSettings settings, ShiftReportData report);
