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

struct AppConfigOptions {
    QString apiBaseUrl;
    QString downloadsOrigin;
    QString caFile;
};

struct AppConfig {
    QUrl apiBaseUrl;
    QUrl downloadsOrigin;
    // A certificate authority trusted in addition to the system's, for a development back
    // office with a certificate of its own. Empty when none.
    QString caFile;

    // Empty options leave each value to its environment variable (ORVANE_API_BASE_URL,
    // ORVANE_DOWNLOADS_ORIGIN, ORVANE_CA_FILE), then to the build default. Throws ConfigError
    // for a URL the terminal must not use or a CA file that cannot be read.
    static AppConfig resolve(const AppConfigOptions &options);
};

// Credentials and sales travel to the back office, so only https will do, except to this
// machine itself, where a development back office listens.
void checkApiBaseUrl(const QUrl &url);

bool isLoopbackHost(const QString &host);
