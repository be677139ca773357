#pragma once

// JSON that keeps its keys in the order written, and the small conversions to Qt text.

#include <QString>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

using Json = nlohmann::ordered_json;

inline std::string toStd(const QString &text)
{
    return text.toStdString();
}

// A JSON document that does not have the shape the terminal expects; the text names the place.
class JsonShapeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Nesting beyond this is refused while the text is read, before a value that deep exists: copying
// or destroying one thousands of levels deep overflows the stack, and no reply or stored payload
// of the terminal goes past a handful of levels.
inline constexpr int kMaxJsonDepth = 64;

// Json::parse within that depth: text that is malformed or nested deeper throws
// Json::parse_error, as malformed text always has.
Json parseJson(std::string_view text);
// The same, with a discarded value instead of a throw.
Json parseJsonOrDiscarded(std::string_view text);

// Names an object in messages: "sync reply", or an element "products[3]". The text is only
// written when a message needs it, so a bulk load pays nothing for it. It refers to the caller's
// text, which must outlive it: pass it as an argument, never keep it.
class JsonPlace
{
public:
    JsonPlace(const char *name)
        : m_name(name)
    {
    }
    JsonPlace(const std::string &name)
        : m_name(name)
    {
    }
    JsonPlace(const char *array, std::size_t index)
        : m_name(array)
        , m_index(index)
    {
    }

    std::string text() const;

private:
    std::string_view m_name;
    std::optional<std::size_t> m_index;
};

// Readers for one member of an object, for replies and stored documents.
QString requireText(const Json &object, const char *key, JsonPlace where);
std::optional<QString> optionalText(const Json &object, const char *key, JsonPlace where);
// The same texts as they arrived, UTF-8, without a copy; absent or null is nullptr.
const std::string &requireUtf8(const Json &object, const char *key, JsonPlace where);
const std::string *optionalUtf8(const Json &object, const char *key, JsonPlace where);
qint64 requireInteger(const Json &object, const char *key, JsonPlace where);
const Json &requireArray(const Json &object, const char *key, JsonPlace where);
// An amount of money held as a JSON number or as decimal text, as stored payments may: 0 when it
// is absent or anything else, for rows read leniently rather than refused. A whole number below
// zero or past 2^63 - 1 is none: no amount this terminal stored, so its row is unreadable.
std::optional<qint64> lenientAmount(const Json &object, const char *key);
const Json &requireObject(const Json &value, JsonPlace where);
