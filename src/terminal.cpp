#include "terminal.h"

#include "data/secure_store.h"

Terminal::Terminal(TerminalOptions options)
    : database(std::move(options.databasePath))
    , session(options.secureStore ? std::move(options.secureStore) : createPlatformSecureStore())
    , api(session, options.apiBaseUrl, options.caFile, options.apiLimits)
    , managerApi(session, options.apiBaseUrl, options.caFile)
    , repository(database)
    , syncWorker(database, api)
    , pinThrottle(database)
    , auditTrail(database)
    , state({database, session, api, managerApi, repository, syncWorker, settingsStore,
          brandingStore, pinThrottle, auditTrail})
{
}
