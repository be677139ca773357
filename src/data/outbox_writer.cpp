#include "outbox_writer.h"

#include "row_writer.h"
#include "utils/ids.h"

void insertOutboxEvent(
    SQLite::Database &db, const char *type, const Json &payload, const QDateTime &occurredAt)
{
    insertRow(db,
        PartialOutboxEvent{.clientEventId = newUuid(),
            .type = QString::fromUtf8(type),
            .payloadJson = QString::fromStdString(payload.dump()),
            .occurredAt = occurredAt});
}
