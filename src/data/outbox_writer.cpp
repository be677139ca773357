/*
 * Stores an event as one outbox row, with a new id, the payload as JSON text and the caller's
 * time.
 */
#include "outbox_writer.h"

#include "row_writer.h"
#include "utils/ids.h"

void insertOutboxEvent(
    SQLite::Database &db, const QString &type, const Json &payload, const QDateTime &occurredAt)
{
    insertRow(db,
        PartialOutboxEvent{.clientEventId = newUuid(),
            .type = type,
            .payloadJson = QString::fromStdString(payload.dump()),
            .occurredAt = occurredAt});
}
