#pragma once

// The back office's answer to an outbox upload: which events it holds and which it refused.

#include "utils/json.h"

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the reply asks to be marked, in order. A malformed ack ends the walk: the marks before it
// still count, and `malformed` says what was wrong.
struct AckMarks {
    std::vector<std::pair<QString, bool>> marks; // id, synced
    qint64 synced = 0;
    qint64 failed = 0;
    std::optional<std::string> malformed;
};

// Throws JsonShapeError when the reply has no "acks" list.
AckMarks readAcks(const Json &reply);
