#include "json.h"

#include "money.h"

namespace {

[[noreturn]] void fail(const std::string &where, const char *key, const char *expected)
{
    throw JsonShapeError(where + "." + key + " is missing or not " + expected);
}

const Json *member(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

QString requireText(const Json &object, const char *key, const std::string &where)
{
    const Json *value = member(object, key);
    if (!value || !value->is_string())
        fail(where, key, "text");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> optionalText(const Json &object, const char *key, const std::string &where)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        fail(where, key, "text");
    return QString::fromStdString(value->get<std::string>());
}

qint64 requireInteger(const Json &object, const char *key, const std::string &where)
{
    const Json *value = member(object, key);
    if (!value || !value->is_number_integer())
        fail(where, key, "an integer");
    return value->get<qint64>();
}

bool requireBool(const Json &object, const char *key, const std::string &where)
{
    const Json *value = member(object, key);
    if (!value || !value->is_boolean())
        fail(where, key, "true or false");
    return value->get<bool>();
}

qint64 requireDecimalText(const Json &object, const char *key, const std::string &where)
{
    const std::optional<qint64> number = parseDecimalInteger(requireText(object, key, where));
    if (!number)
        fail(where, key, "a whole number written as text");
    return *number;
}

const Json &requireArray(const Json &object, const char *key, const std::string &where)
{
    const Json *value = member(object, key);
    if (!value || !value->is_array())
        fail(where, key, "a list");
    return *value;
}

const Json &requireObject(const Json &value, const std::string &where)
{
    if (!value.is_object())
        throw JsonShapeError(where + " is not an object");
    return value;
}
