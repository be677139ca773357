#pragma once

// What utils/json.h's readers check and throw, for code that reads JSON as it is parsed
// instead of from a whole document, so both word their failures alike.

#include "utils/json.h"

#include <cstdint>
#include <optional>
#include <string_view>

// Throws JsonShapeError "<where>.<key> is missing or not <expected>".
[[noreturn]] void failMember(JsonPlace where, std::string_view key, const char *expected);
// Exactly an optional minus and decimal digits that fit 64 bits, as money arrives ("1250").
std::optional<std::int64_t> wholeNumberFromText(std::string_view text);
// What parseJson throws for text nested deeper than kMaxJsonDepth.
Json::parse_error nestedTooDeepError();
