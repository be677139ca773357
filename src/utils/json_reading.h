#pragma once

// What utils/json.h's readers check and throw, for code that reads JSON as it is parsed
// instead of from a whole document, so both word their failures alike.

#include "utils/json.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

// Throws JsonShapeError "<where>.<key> is missing or not <expected>".
[[noreturn]] void failMember(JsonPlace where, std::string_view key, const char *expected);
// Exactly an optional minus and decimal digits that fit 64 bits, as money arrives ("1250").
std::optional<std::int64_t> wholeNumberFromText(std::string_view text);
// What parseJson throws for text nested deeper than kMaxJsonDepth.
Json::parse_error nestedTooDeepError();

// Throws a failure the parser reports to a reader of its events as parseJson throws it: a number
// past a double's range (1E400) is malformed text like any other.
template <typename Error> [[noreturn]] void throwParseFailure(const Error &error)
{
    if constexpr (std::is_same_v<Error, Json::out_of_range>)
        throw Json::parse_error::create(101, 0, error.what(), nullptr);
    else
        throw error;
}
