#pragma once

// Reads and marks that only tests make: the terminal itself reads the outbox in batches and
// marks it inside the sync worker's transactions, and never reads the whole catalog.

#include "data/database.h"
#include "utils/vocabulary.h"

// Every PENDING outbox event, oldest first.
inline QCoro::Task<QList<OutboxEvent>> pendingOutbox(AppDatabase &database)
{
    return database.run([](SQLite::Database &db) {
        SQLite::Statement st(
            db, Tables::outboxEvents.selectAllSql() + " WHERE status = ? ORDER BY occurred_at ASC");
        sqlvalue::bind(st, 1, OutboxStatus::pending);
        return readRows<OutboxEvent>(st);
    });
}

inline QCoro::Task<QList<Product>> allProducts(AppDatabase &database)
{
    return database.run([](SQLite::Database &db) {
        SQLite::Statement st(db, Tables::products.selectAllSql());
        return readRows<Product>(st);
    });
}

inline QCoro::Task<> markSynced(AppDatabase &database, QString clientEventId)
{
    return database.run(
        [id = std::move(clientEventId)](SQLite::Database &db) { OutboxMarks(db).synced(id); });
}

inline QCoro::Task<> markFailed(AppDatabase &database, QString clientEventId)
{
    return database.run(
        [id = std::move(clientEventId)](SQLite::Database &db) { OutboxMarks(db).failed(id); });
}
