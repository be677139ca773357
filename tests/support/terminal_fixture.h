#pragma once

// A terminal over files of its own, for tests of the application state and end-to-end flows.

#include "data/row_writer.h"
#include "data/secure_store.h"
#include "settle.h"
#include "terminal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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

// A temporary folder that outlives the terminal built in it.
struct TerminalFolder {
    QTemporaryDir dir;
};

struct TestTerminal : TerminalFolder, Terminal {
    // `folder` holds the database; empty gives a temporary one. Credentials live in memory
    // unless a store is given.
    explicit TestTerminal(QUrl baseUrl, QHash<QString, QString> stored = {}, QString caFile = {},
        QString folder = {}, std::unique_ptr<SecureStore> store = nullptr)
        : Terminal({.apiBaseUrl = std::move(baseUrl),
            .caFile = std::move(caFile),
            .databasePath
            = (folder.isEmpty() ? dir.path() : folder) + QStringLiteral("/orvane_pos.sqlite"),
            .secureStore
            = store ? std::move(store) : std::make_unique<MemorySecureStore>(std::move(stored))})
    {
    }

    // Work the terminal started without waiting for it (an outbox drain, an audit line) ends
    // before the terminal does, so no coroutine is left suspended on a dead object.
    ~TestTerminal()
    {
        QDeadlineTimer deadline(10'000);
        while (syncWorker.running() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        settle(database.run([](SQLite::Database &) {}));
    }

    void addEmployee(const char *id, const char *role, const char *pin)
    {
        ::addEmployee(database, id, role, pin);
    }
};
