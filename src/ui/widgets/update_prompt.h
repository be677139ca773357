#pragma once

// The one after-first-frame action of the root: when a newer version is published, ask
// whether to open the downloads page, and open it in the browser on yes.

#include "dialog_host.h"
#include "services/update_checker.h"

#include <QPointer>

#include <memory>

// Never fails; the user sees nothing unless a newer version is found. The checker is shared so
// that it outlives the window when the check is still running as the window goes.
QCoro::Task<> checkForAppUpdate(std::shared_ptr<UpdateChecker> checker, QPointer<DialogHost> host);

ConfirmRequest updateOffer(const AvailableUpdate &update);
