#pragma once

// JSON that keeps its keys in the order written, and the small conversions to Qt text.

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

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

// Readers for one member of an object, for replies and stored documents. `where` names the
// object in messages ("products[3]").
QString requireText(const Json &object, const char *key, const std::string &where);
std::optional<QString> optionalText(const Json &object, const char *key, const std::string &where);
qint64 requireInteger(const Json &object, const char *key, const std::string &where);
bool requireBool(const Json &object, const char *key, const std::string &where);
// An integer sent as decimal text, as money arrives ("1250").
qint64 requireDecimalText(const Json &object, const char *key, const std::string &where);
const Json &requireArray(const Json &object, const char *key, const std::string &where);
const Json &requireObject(const Json &value, const std::string &where);
