#pragma once

// "Reprint receipt" as the shift and returns screens offer it: the latest sale at once, any
// older one once a supervisor has approved with a PIN.

#include "app_state.h"
#include "widgets/dialog_host.h"

#include <QPointer>

#include <optional>

// The notice for the cashier, or nothing when the approval was cancelled. Never throws: a
// printer that fails is said in the notice.
QCoro::Task<std::optional<QString>> reprintWithApproval(
    AppState &state, QPointer<DialogHost> dialogs, QString saleId);
