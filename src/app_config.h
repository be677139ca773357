#pragma once

// Where the terminal finds its back office and its downloads. Each has a build default that an
// environment variable and then a command-line option can override.

#include <QString>
#include <QUrl>

#include <stdexcept>

class ConfigError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct AppConfig {
    QUrl apiBaseUrl;
    QUrl downloadsOrigin;

    // Empty options leave the value to ORVANE_API_BASE_URL / ORVANE_DOWNLOADS_ORIGIN, then to the
    // build defaults. Throws ConfigError for a URL the terminal must not use.
    static AppConfig resolve(const QString &apiBaseUrlOption, const QString &downloadsOriginOption);
};

// Credentials and sales travel to the back office, so only https will do, except to this
// machine itself, where a development back office listens.
void checkApiBaseUrl(const QUrl &url);

bool isLoopbackHost(const QString &host);
