/*
 * Downloads the version manifest and turns its "pos" entry into an offer when that version is
 * higher than the running one. UpdateChecker::check does the network part and passes the body to
 * offerFromManifest, which decides through isNewer. The manifest and the downloads page share one
 * origin, with only the path swapped.
 */
#include "update_checker.h"

#include "utils/json.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr auto manifestTimeLimit = 5s;

// A piece that does not parse keeps its place as 0, so the later ones still line up: "2.x.5" gives
// 2, 0, 5.
QList<qint64> versionNumbers(const QString &version)
{
    QList<qint64> numbers;
    for (const QString &piece : version.split(u'.')) {
        bool whole = false;
        const qint64 number = piece.toLongLong(&whole);
        numbers.append(whole ? number : 0);
    }
    return numbers;
}

QUrl withPath(QUrl origin, const QString &path)
{
    origin.setPath(path);
    return origin;
}

} // namespace

std::optional<AvailableUpdate> offerFromManifest(
    const QByteArray &body, const QString &running, const QUrl &downloadsOrigin)
{
    const Json manifest = requireObject(parseJson(body.toStdString()), "versions.json");
    const auto pos = manifest.find("pos");
    // A manifest without "pos" simply offers nothing, while a "pos" that is not an object throws.
    if (pos == manifest.end())
        return std::nullopt;
    requireObject(*pos, "versions.json pos");
    const std::optional<QString> version = optionalText(*pos, "version", "versions.json pos");
    if (!version || !isNewer(*version, running))
        return std::nullopt;
    const std::optional<QString> notes = optionalText(*pos, "notes", "versions.json pos");
    QString text = QStringLiteral("Version %1 is ready.").arg(*version);
    if (notes)
        text += QStringLiteral("\n\n") + *notes;
    return AvailableUpdate{
        *version, notes, text, withPath(downloadsOrigin, QStringLiteral("/downloads"))};
}

bool isNewer(const QString &published, const QString &running)
{
    const QList<qint64> p = versionNumbers(published);
    const QList<qint64> r = versionNumbers(running);
    // Runs to the longer list, and the first difference decides: for "1.2.1" against "1.2" two
    // pieces tie, then 1 beats the filled-in 0.
    for (qsizetype i = 0; i < std::max(p.size(), r.size()); ++i) {
        const qint64 a = p.value(i, 0);
        const qint64 b = r.value(i, 0);
        if (a != b)
            return a > b;
    }
    return false;
}

UpdateChecker::UpdateChecker(QUrl downloadsOrigin, QString runningVersion, QString caFile)
    : m_origin(std::move(downloadsOrigin))
    , m_runningVersion(std::move(runningVersion))
{
    // The extra certificates are added to the default ones. Without a file m_tls stays unset and
    // requests use the default configuration.
    if (!caFile.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(caFile));
        m_tls = tls;
    }
}

QCoro::Task<std::optional<AvailableUpdate>> UpdateChecker::check()
{
    try {
        QNetworkRequest request(withPath(m_origin, QStringLiteral("/downloads/versions.json")));
        if (m_tls)
            request.setSslConfiguration(*m_tls);
        // Owned here so that the reply is freed on each way out, including a timeout or an
        // exception.
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        if (!co_await qCoro(reply.get()).waitForFinished(manifestTimeLimit)) {
            reply->abort();
            co_return std::nullopt;
        }
        // A reply without an HTTP status reads as 0 here, so it is the error test that catches a
        // failed connection.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status >= 400)
            co_return std::nullopt;
        co_return offerFromManifest(reply->readAll(), m_runningVersion, m_origin);
    } catch (...) {
        co_return std::nullopt;
    }
}
