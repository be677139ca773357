/*
 * Reads JSON text into a document and takes single members out of it with their type checked. The
 * readers share one lookup, which treats a non-object as having no members, and one failure
 * function, so a missing member and a wrongly typed one raise the same JsonShapeError. Parsing
 * goes through a builder that counts open containers and throws once they nest too deep. The
 * readers that return references or pointers point into the document passed in, so it must outlive
 * them.
 */
#include "json.h"

#include "json_reading.h"

#include "money.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace {

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ordered_json's const find makes a std::string of the key first; this compares in place.
const Json *member(const Json &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    // A linear walk in written order, which suits objects with few members.
    for (const auto &[name, value] : object.get_ref<const Json::object_t &>()) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

} // namespace

void failMember(JsonPlace where, std::string_view key, const char *expected)
{
    // For the place products[3] and the key "name" this reads "products[3].name is missing or not
    // text".
    throw JsonShapeError(where.text() + "." + std::string(key) + " is missing or not " + expected);
}

std::optional<std::int64_t> wholeNumberFromText(std::string_view text)
{
    // from_chars takes exactly an optional minus and digits, and refuses what overflows.
    const char *end = text.data() + text.size();
    std::int64_t number = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // Stopping short of the end means trailing characters: "12a" parses as 12 but is refused, as
    // are "" and "+5".
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return number;
}

std::string JsonPlace::text() const
{
    std::string out(m_name);
    if (m_index)
        out += "[" + std::to_string(*m_index) + "]";
    return out;
}

const std::string &requireUtf8(const Json &object, const char *key, JsonPlace where)
{
    const Json *value = member(object, key);
    if (!value || !value->is_string())
        failMember(where, key, "text");
    return value->get_ref<const std::string &>();
}

const std::string *optionalUtf8(const Json &object, const char *key, JsonPlace where)
{
    const Json *value = member(object, key);
    // Null counts as absent, while a value of another type still throws.
    if (!value || value->is_null())
        return nullptr;
    if (!value->is_string())
        failMember(where, key, "text");
    return &value->get_ref<const std::string &>();
}

QString requireText(const Json &object, const char *key, JsonPlace where)
{
    return QString::fromStdString(requireUtf8(object, key, where));
}

std::optional<QString> optionalText(const Json &object, const char *key, JsonPlace where)
{
    if (const std::string *text = optionalUtf8(object, key, where))
        return QString::fromStdString(*text);
    return std::nullopt;
}

qint64 requireInteger(const Json &object, const char *key, JsonPlace where)
{
    const Json *value = member(object, key);
    if (!value || !value->is_number_integer())
        failMember(where, key, "an integer");
    return value->get<qint64>();
}

const Json &requireArray(const Json &object, const char *key, JsonPlace where)
{
    const Json *value = member(object, key);
    if (!value || !value->is_array())
        failMember(where, key, "a list");
    return *value;
}

const Json &requireObject(const Json &value, JsonPlace where)
{
    if (!value.is_object())
        throw JsonShapeError(where.text() + " is not an object");
    return value;
}

std::optional<qint64> lenientAmount(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    // Starts at 0, the answer for an absent member and for each kind of value no branch below
    // sets, such as a fraction, a boolean or the text "12.5".
    std::optional<std::int64_t> amount = 0;
    if (!value) {
    } else if (value->is_number_unsigned()) {
        // Unsigned is tested before integer because the library counts unsigned numbers as
        // integers too. Read directly as signed, 2^63 would wrap to a negative number.
        const std::uint64_t number = value->get<std::uint64_t>();
        amount = number <= std::uint64_t(std::numeric_limits<std::int64_t>::max())
            ? std::optional(std::int64_t(number))
            : std::nullopt;
    } else if (value->is_number_integer()) {
        amount = value->get<std::int64_t>();
    } else if (value->is_string()) {
        const std::string &text = value->get_ref<const std::string &>();
        // Only the sign is skipped for the digit check; the conversion reads the whole text, so
        // "-5" becomes -5 and is refused at the end. A lone "-" has no digits and leaves 0.
        const std::string_view digits
            = std::string_view(text).substr(text.starts_with('-') ? 1 : 0);
        if (!digits.empty() && std::all_of(digits.begin(), digits.end(), isAsciiDigit))
            amount = wholeNumberFromText(text); // none past 64 bits
    }
    return amount && *amount >= 0 ? amount : std::nullopt;
}

Json::parse_error nestedTooDeepError()
{
    return Json::parse_error::create(
        101, 0, "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels", nullptr);
}

namespace {

// The parser's own value builder, refusing a container past kMaxJsonDepth before it exists.
// (Json::parse with a depth callback does the same, but its callback parser looks through every
// element of an array each time one of them closes: a 10,000-ack reply took a quarter of a
// second.)
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<Json>
{
public:
    using json_sax_dom_parser::json_sax_dom_parser;

    bool start_object(std::size_t size)
    {
        // Counted before the base class is called, so the container that goes too deep is never
        // created. Each start needs its matching end, or siblings would add up as if nested.
        enter();
        return json_sax_dom_parser::start_object(size);
    }
    bool end_object()
    {
        --m_depth;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t size)
    {
        enter();
        return json_sax_dom_parser::start_array(size);
    }
    bool end_array()
    {
        --m_depth;
        return json_sax_dom_parser::end_array();
    }
    // A number past a double's range is refused as malformed text, not as the parser's own kind.
    template <typename Error> bool parse_error(std::size_t, const std::string &, const Error &error)
    {
        throwParseFailure(error);
    }

private:
    void enter()
    {
        // With a limit of 64, the 64th open container is accepted and the 65th throws.
        if (++m_depth > kMaxJsonDepth)
            throw nestedTooDeepError();
    }

    int m_depth = 0;
};

} // namespace

Json parseJson(std::string_view text)
{
    Json value;
    DepthLimitedBuilder builder(value);
    // The result needs no check, because the builder throws on a parse error instead of returning
    // false.
    Json::sax_parse(text.begin(), text.end(), &builder);
    return value;
}

Json parseJsonOrDiscarded(std::string_view text)
{
    try {
        return parseJson(text);
    } catch (const Json::exception &) {
        // Covers malformed text and excess depth alike; exceptions from outside the JSON library,
        // such as a failed allocation, still pass through.
        return Json(Json::value_t::discarded);
    }
}
