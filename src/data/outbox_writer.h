#pragma once

#include "utils/json.h"

#include <QDateTime>
#include <SQLiteCpp/Database.h>

// Queues one event for the back office. Called inside the transaction that writes the facts
// the event describes, so the two are stored together or not at all.
void insertOutboxEvent(
    SQLite::Database &db, const QString &type, const Json &payload, const QDateTime &occurredAt);
