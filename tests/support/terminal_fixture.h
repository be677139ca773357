#pragma once

// One terminal's long-lived objects over files of their own, wired as main() wires them, for
// tests of the application state and end-to-end flows.

#include "app_state.h"
#include "data/row_writer.h"
#include "data/secure_store.h"
#include "settle.h"

#include <QTemporaryDir>
#include <botan/auto_rng.h>
#include <botan/bcrypt.h>

#include <memory>

// A bcrypt hash of the PIN at the lowest cost, so tests stay quick.
inline QString bcryptHash(const char *pin)
{
    Botan::AutoSeeded_RNG rng;
    return QString::fromStdString(Botan::generate_bcrypt(pin, rng, 4));
}

// A member of staff named by their id, with the PIN hashed as the back office sends it.
inline void addEmployee(AppDatabase &database, const char *id, const char *role, const char *pin)
{
    const PartialEmployee row{.id = QString::fromUtf8(id),
        .fullName = QString::fromUtf8(id),
        .role = QString::fromUtf8(role),
        .pinHash = bcryptHash(pin)};
    await(database.run([row](SQLite::Database &db) { insertRow(db, row); }));
}

struct Terminal {
    // `folder` holds the database; empty gives a temporary one. Credentials live in memory
    // unless a store is given.
    explicit Terminal(QUrl baseUrl, QHash<QString, QString> stored = {}, QString caFile = {},
        QString folder = {}, std::unique_ptr<SecureStore> store = nullptr)
        : database((folder.isEmpty() ? dir.path() : folder) + QStringLiteral("/orvane_pos.sqlite"))
        , session(store ? std::move(store) : std::make_unique<MemorySecureStore>(std::move(stored)))
        , api(session, baseUrl, caFile)
        , repository(database)
        , syncWorker(database, api)
        , state({database, session, api, repository, syncWorker}, baseUrl, caFile)
    {
    }

    void addEmployee(const char *id, const char *role, const char *pin)
    {
        ::addEmployee(database, id, role, pin);
    }

    QTemporaryDir dir;
    AppDatabase database;
    TerminalSession session;
    ApiClient api;
    PosRepository repository;
    SyncWorker syncWorker;
    AppState state;
};
