#pragma once

// The cash drawer hangs off the receipt printer's drawer port, so it opens through the printer
// of the current settings: by itself when cash changes hands, or when asked for.

#include "services/pos_settings.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Why asking these settings to open the drawer cannot work, for the cashier; none when it can.
std::optional<QString> cashDrawerUnavailableReason(const PosTerminalSettings &settings);

// Cash has changed hands (a cash sale, a float, a cash refund): opens the drawer when the
// setting is on and the printer has a port, else does nothing. Printer failures pass on.
QCoro::Task<> openCashDrawerForCash(PosTerminalSettings settings);

// Opens the drawer because someone asked. Throws PrinterConnectionException with the reason
// when it cannot, and whatever the printer fails with.
QCoro::Task<> openCashDrawerOnRequest(PosTerminalSettings settings);

// What follows a notice when the drawer did not open: " The cash drawer did not open: " and
// the failure; empty when it opened, or when the receipt's own failure on the same printer
// already said why.
QString drawerFailureNotice(const std::optional<QString> &failure,
    const std::optional<QString> &printFailure = std::nullopt);
