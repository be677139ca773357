#pragma once

// What a back office refuses in an uploaded event: an unknown type, or a payload whose members
// are missing or of the wrong kind for that type.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// A sentence naming the first problem of the envelope (its clientEventId already checked), or
// none when the event can be applied.
std::optional<std::string> eventProblem(const nlohmann::ordered_json &envelope);
