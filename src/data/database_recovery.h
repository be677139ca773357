#pragma once

// A database file found damaged at start: checked, set aside whole, and read for the events the
// back office has not heard of yet, so that a new database can start with them.

#include "tables.h"

#include <QList>
#include <QString>
#include <SQLiteCpp/Database.h>

#include <stdexcept>

struct DatabaseRecovery {
    // Where the damaged file now lies, beside the new database.
    QString setAsidePath;
    // Its pending outbox events that could still be read, with their own ids.
    QList<OutboxEvent> pendingEvents;
    // Outbox rows it listed but that could not be read (of any status).
    qint64 unreadableEvents = 0;

    bool operator==(const DatabaseRecovery &) const = default;
};

// The damaged file could not be moved out of the way; nothing was written to it.
class DatabaseSetAsideError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Whether the opened file fails SQLite's quick integrity check or cannot be read as a database
// at all. SQLite rolls back a journal left by a crash before the check reads anything, so an
// interrupted write is recovered, never counted as damage.
bool isDamaged(SQLite::Database &db);

// Renames the damaged file, and any journal beside it, to "<name>.damaged-<UTC time>" (never
// deleting either), then reads the pending outbox events the renamed file still holds,
// read-only and row by row, skipping what fails. Throws DatabaseSetAsideError when the file
// cannot be renamed.
DatabaseRecovery setAsideDamaged(const QString &filePath);

// What the cashier reads: the file kept aside, the events recovered, and the way back.
QString describeRecovery(const DatabaseRecovery &recovery);
// The Activity log's detail: where the file lies and what was read out of it.
QString recoveryDetail(const DatabaseRecovery &recovery);

// Queues the recovered events in the new database's outbox as pending, under their own ids, so
// the back office (which ignores an id it has seen) gets each once.
void restorePendingEvents(SQLite::Database &db, const QList<OutboxEvent> &events);
