#include "update_prompt.h"

#include <QDesktopServices>

ConfirmRequest updateOffer(const AvailableUpdate &update)
{
    return {.title = QStringLiteral("Update available"),
        .body = update.dialogText,
        .cancelLabel = QStringLiteral("Later"),
        .confirmLabel = QStringLiteral("Open downloads page")};
}

QCoro::Task<> checkForAppUpdate(std::shared_ptr<UpdateChecker> checker, QPointer<DialogHost> host)
{
    try {
        const std::optional<AvailableUpdate> update = co_await checker->check();
        if (!update || !host) // no newer version, or the window is gone
            co_return;
        if (co_await host->confirm(updateOffer(*update)))
            QDesktopServices::openUrl(update->downloadsPageUrl); // the browser opens on its own
    } catch (...) {
        // Best effort: a failed check must never disturb the terminal.
    }
}
