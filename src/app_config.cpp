/*
 * Settles the two addresses and the certificate file path the terminal runs with.
 * AppConfig::resolve puts each value through pick and then checks the results, so a caller gets
 * either a configuration that passed the checks or a ConfigError.
 */
#include "app_config.h"

#include <QFileInfo>
#include <QHostAddress>

namespace {

QString pick(const QString &option, const char *variable, const char *buildDefault)
{
    // Empty counts as not given at both levels, so a variable set to nothing cannot blank out the
    // build default.
    if (!option.isEmpty())
        return option;
    const QString fromEnvironment = qEnvironmentVariable(variable);
    return fromEnvironment.isEmpty() ? QString::fromUtf8(buildDefault) : fromEnvironment;
}

void checkWebUrl(const QUrl &url, const char *what)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        throw ConfigError(
            std::string(what) + " is not a web address: " + url.toString().toStdString());
}

} // namespace

bool isLoopbackHost(const QString &host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void checkApiBaseUrl(const QUrl &url)
{
    checkWebUrl(url, "The back-office address");
    if (url.scheme() != u"https" && !isLoopbackHost(url.host()))
        throw ConfigError("The back-office address must use https unless it is on this machine: "
            + url.toString().toStdString());
}

AppConfig AppConfig::resolve(const AppConfigOptions &options)
{
    AppConfig config{
        .apiBaseUrl
        = QUrl(pick(options.apiBaseUrl, "ORVANE_API_BASE_URL", ORVANE_DEFAULT_API_BASE_URL)),
        .downloadsOrigin = QUrl(pick(
            options.downloadsOrigin, "ORVANE_DOWNLOADS_ORIGIN", ORVANE_DEFAULT_DOWNLOADS_ORIGIN)),
        .caFile = pick(options.caFile, "ORVANE_CA_FILE", ""),
    };
    checkApiBaseUrl(config.apiBaseUrl);
    checkWebUrl(config.downloadsOrigin, "The downloads address");
    if (!config.caFile.isEmpty() && !QFileInfo(config.caFile).isReadable())
        throw ConfigError(
            "The certificate authority file cannot be read: " + config.caFile.toStdString());
    return config;
}
