#pragma once

// The pending outbox read one upload at a time: each batch is the envelopes of the next events
// in outbox order, bounded in number and in bytes, so that neither the request nor the
// acknowledgements it earns grow with the depth of the outbox.

#include "data/back_office_http.h"
#include "data/database.h"
#include "utils/json.h"

#include <QString>

#include <cstddef>
#include <vector>

// At most this many events go in one upload, so that its acknowledgements stay well inside the
// reply the terminal reads (kCallLimits) however deep the outbox is, while a deep outbox still
// costs few round trips.
inline constexpr qint64 kBatchEvents = 2000;
// An acknowledgement is about 80 bytes; this leaves room for a long rejection reason in each.
inline constexpr qint64 kAckBytesAllowance = 1024;
static_assert(kBatchEvents * kAckBytesAllowance <= kCallLimits.maxBytes / 2,
    "a batch's acknowledgements must stay well inside the reply limit");

// About this many bytes of envelopes go in one upload: well inside the request bodies back
// offices commonly accept. An event larger than this still goes, in a batch of its own.
inline constexpr std::size_t kBatchBytes = std::size_t(2) << 20;

struct OutboxBatch {
    // The envelopes of the readable rows, in outbox order.
    Json events = Json::array();
    // The ids of the rows whose payload is not a JSON object: those can never be sent, so they
    // are set aside instead of blocking every upload.
    std::vector<QString> unreadable;
    // The last row read: the next batch starts after it.
    OutboxPosition end;

    bool empty() const { return events.empty() && unreadable.empty(); }
};

// The batch of pending events after `after`, built from the rows as stored; empty once the
// outbox has none left. Runs on the database thread.
OutboxBatch readOutboxBatch(SQLite::Database &db, OutboxPosition after);
