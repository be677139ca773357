#pragma once

// Looks once for a newer published version of the terminal in the manifest beside the
// installers. Best effort: every failure means "no update".

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <optional>

// A newer version, with what the offer to the user needs.
struct AvailableUpdate {
    QString version;
    std::optional<QString> notes;
    QString dialogText;
    QUrl downloadsPageUrl;

    bool operator==(const AvailableUpdate &) const = default;
};

// True when `published` is a higher dot-separated version than `running`. Pieces compare as
// numbers ("1.10" > "1.9"); a piece that is not a whole number counts as 0, and a missing one
// as 0, so "1.2" equals "1.2.0".
bool isNewer(const QString &published, const QString &running);

// The offer a downloaded manifest (versions.json) makes to a terminal running `running`: none
// when it names no newer version. Throws for text that is not JSON or has the wrong shape.
std::optional<AvailableUpdate> offerFromManifest(
    const QByteArray &body, const QString &running, const QUrl &downloadsOrigin);

// Lives as long as the checks it starts: its network manager owns the replies they wait on.
class UpdateChecker
{
public:
    // `downloadsOrigin`: the manifest is at /downloads/versions.json, the page at /downloads.
    // `caFile`, when given, is trusted besides the system's authorities (a development origin).
    UpdateChecker(QUrl downloadsOrigin, QString runningVersion, QString caFile = {});

    // Waits at most 5 seconds for the manifest. Never throws.
    QCoro::Task<std::optional<AvailableUpdate>> check();

private:
    QUrl m_origin;
    QString m_runningVersion;
    QNetworkAccessManager m_network;
    std::optional<QSslConfiguration> m_tls;
};
