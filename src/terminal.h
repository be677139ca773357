#pragma once

// The terminal's long-lived objects, built in the order they depend on one another and wired
// in this one place: the application, the benchmarks and the tests all start a terminal here.

#include "app_state.h"
#include "data/api_client.h"
#include "data/audit_trail.h"
#include "data/database.h"
#include "data/manager_api_client.h"
#include "data/pin_throttle.h"
#include "data/pos_repository.h"
#include "data/session.h"
#include "data/sync_worker.h"
#include "services/pos_settings.h"
#include "services/receipt_branding.h"

#include <QString>
#include <QUrl>

#include <memory>

struct TerminalOptions {
    QUrl apiBaseUrl;
    QString caFile = {}; // an extra authority to trust, for a development back office
    QString databasePath = AppDatabase::defaultFilePath();
    // Where credentials are kept; the platform's keychain when none is given.
    std::unique_ptr<SecureStore> secureStore = nullptr;
    ApiClientLimits apiLimits = {};
};

struct Terminal {
    explicit Terminal(TerminalOptions options);

    // Shared with the outbox drain, which may still wait on them once the terminal has gone.
    const std::shared_ptr<AppDatabase> sharedDatabase;
    AppDatabase &database; // opened by its own thread on the first query
    TerminalSession session;
    const std::shared_ptr<ApiClient> sharedApi;
    ApiClient &api;
    ManagerApiClient managerApi; // the same back office, for the manager's screens
    PosRepository repository;
    SyncWorker syncWorker;
    PosSettingsStore settingsStore;
    ReceiptBrandingStore brandingStore;
    PinThrottle pinThrottle;
    AuditTrail auditTrail;
    AppState state;
};
