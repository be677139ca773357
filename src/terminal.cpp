/*
 * Members are initialised in the order the header declares them, whatever the order here. The
 * database, session and API client must precede the objects that take them, and state comes last
 * because it gathers references to the others.
 */
#include "terminal.h"

#include "data/secure_store.h"

Terminal::Terminal(TerminalOptions options)
    : sharedDatabase(std::make_shared<AppDatabase>(std::move(options.databasePath)))
    , database(*sharedDatabase)
    , session(options.secureStore ? std::move(options.secureStore) : createPlatformSecureStore())
    , sharedApi(std::make_shared<ApiClient>(
          session, options.apiBaseUrl, options.caFile, options.apiLimits))
    , api(*sharedApi)
    , managerApi(session, options.apiBaseUrl, options.caFile)
    , repository(database)
    , syncWorker(sharedDatabase, sharedApi)
    , pinThrottle(database)
    , auditTrail(database)
    , state({database, session, api, managerApi, repository, syncWorker, settingsStore,
          brandingStore, pinThrottle, auditTrail})
{
}
