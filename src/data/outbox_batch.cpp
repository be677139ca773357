/*
 * Builds one upload from the pending outbox rows. The visitor callback weighs each row, moves the
 * batch's end past it and files it as an envelope or as unreadable; returning false ends the
 * visit.
 */
#include "outbox_batch.h"

#include "utils/time_format.h"

#include <QDateTime>

namespace {

// Besides its payload, id and type, an envelope holds its keys, its time and the terminal and
// branch ids repeated from the payload.
constexpr std::size_t kEnvelopeOverheadBytes = 256;

std::size_t envelopeBytes(const PendingOutboxView &row)
{
    return row.payloadJson.size() + row.clientEventId.size() + row.type.size()
        + kEnvelopeOverheadBytes;
}

Json memberOrNull(const Json &object, const char *key)
{
    // A missing id is sent as an explicit null, so the envelope keeps the same keys.
    const auto found = object.find(key);
    return found == object.end() ? Json() : *found;
}

} // namespace

OutboxBatch readOutboxBatch(SQLite::Database &db, OutboxPosition after)
{
    OutboxBatch batch;
    batch.end = after;
    std::size_t bytes = 0;
    visitPendingOutboxIn(db, after, kBatchEvents, [&](const PendingOutboxView &row) {
        const std::size_t size = envelopeBytes(row);
        // A first row of 3 MB is taken, since the batch is still empty; the row after it is
        // refused before the end moves, so it opens the next batch.
        if (!batch.empty() && bytes + size > kBatchBytes)
            return false;
        bytes += size;
        // Moved before parsing, so an unreadable row is passed over too and not read again by the
        // next batch.
        batch.end = {row.occurredAtSecs, row.rowId};
        Json payload = Json::parse(row.payloadJson, nullptr, /*allow_exceptions=*/false);
        if (!payload.is_object()) {
            batch.unreadable.push_back(QString::fromUtf8(row.clientEventId));
            return true;
        }
        const QDateTime occurredAt = QDateTime::fromSecsSinceEpoch(row.occurredAtSecs, Qt::UTC);
        Json envelope = {{"clientEventId", row.clientEventId}, {"type", row.type},
            {"occurredAt", toStd(isoUtc(occurredAt))},
            {"terminalId", memberOrNull(payload, "terminalId")},
            {"branchId", memberOrNull(payload, "branchId")}};
        envelope["payload"] = std::move(payload);
        batch.events.push_back(std::move(envelope));
        return true;
    });
    return batch;
}
