#pragma once

// Small pieces every route uses: JSON replies, error bodies in the back office's usual shape,
// the bearer token and the JSON request body.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

using Json = nlohmann::ordered_json;

inline void sendJson(httplib::Response &response, int status, const Json &body)
{
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

inline const char *statusWord(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Internal Server Error";
    }
}

// {"statusCode": 401, "message": ..., "error": "Unauthorized"}; `message` is a text or, for
// validation failures, a list of texts.
inline void sendError(httplib::Response &response, int status, const Json &message)
{
    sendJson(response, status,
        {{"statusCode", status}, {"message", message}, {"error", statusWord(status)}});
}

inline std::optional<std::string> bearerToken(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return header.substr(prefix.size());
}

// The request body as JSON; none when it is not valid JSON.
inline std::optional<Json> jsonBody(const httplib::Request &request)
{
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded())
        return std::nullopt;
    return body;
}
