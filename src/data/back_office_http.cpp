#include "back_office_http.h"

#include "data/api_exception.h"
#include "data/limited_reply_reader.h"
#include "utils/storage_failure.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QScopedPointer>
#include <QSslCertificate>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <memory>
#include <stdexcept>

namespace {

// A connection that stops moving data (a half-open link on a shop network) is given up after
// this long, so one silent request cannot hold the outbox forever.
constexpr int kSilenceLimitMs = 60'000;

// The named charset when Qt knows it, else Latin-1; UTF-8 for JSON without a charset.
QStringConverter::Encoding bodyEncoding(const QString &contentType)
{
    const QStringList parts = contentType.split(u';');
    const QString mediaType = parts.value(0).trimmed().toLower();
    for (const QString &part : parts.mid(1)) {
        const QString parameter = part.trimmed();
        if (parameter.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            QString charset = parameter.mid(8).trimmed();
            charset.remove(u'"');
            return QStringConverter::encodingForName(charset.toLatin1())
                .value_or(QStringConverter::Latin1);
        }
    }
    return mediaType == u"application/json" ? QStringConverter::Utf8 : QStringConverter::Latin1;
}

QString decodeBody(const QByteArray &bytes, const QString &contentType)
{
    return QStringDecoder(bodyEncoding(contentType)).decode(bytes);
}

QString hostAndPort(const QNetworkReply &reply)
{
    return reply.url().host() + u':' + QString::number(reply.url().port());
}

// Words the failure the way the network-failure sentence recognises an unreachable server.
QString describeTransportFailure(const QNetworkReply &reply)
{
    const QString where = hostAndPort(reply);
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("SocketException: Connection refused (%1)").arg(where);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("SocketException: Failed host lookup: '%1'").arg(reply.url().host());
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("SocketException: Network is unreachable (%1)").arg(where);
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("SocketException: No data from %1 for %2 seconds")
            .arg(where)
            .arg(kSilenceLimitMs / 1000);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("TLS handshake with %1 failed: %2").arg(where, reply.errorString());
    default:
        return QStringLiteral("SocketException: %1 (%2)").arg(reply.errorString(), where);
    }
}

// The connection failed, perhaps after the status line had come: what arrived is then a piece of
// the body, not a reply that could not be read.
bool cutOff(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Worded like the silence limit, so the cashier reads the same "cannot reach" sentence.
QString describeMissedDeadline(const QNetworkReply &reply, ReplyLimits limits)
{
    return QStringLiteral("SocketException: No complete reply from %1 within %2 seconds")
        .arg(hostAndPort(reply))
        .arg(std::chrono::duration_cast<std::chrono::seconds>(limits.deadline).count());
}

// A call that answers JSON never answers nothing: an empty body is one whose connection closed
// before it came (Qt finishes a reply whose compressed body was cut off as a whole, empty one).
Json parseReplyBody(const QString &text, const QString &path)
{
    if (text.isEmpty())
        throw NetworkError(
            "SocketException: Connection closed before the reply to " + toStd(path) + " arrived");
    return parseJson(toStd(text));
}

[[noreturn]] void failToSpool(const QFileDevice &spool)
{
    throwIfDiskFull(spool.fileName());
    throw std::runtime_error("The download could not be saved to a temporary file: "
        + spool.errorString().toStdString());
}

// Owner-only, like every file that may hold staff PIN hashes, and removed once read.
std::unique_ptr<QTemporaryFile> openSpool()
{
    auto spool = std::make_unique<QTemporaryFile>(
        QDir::tempPath() + QStringLiteral("/orvane-download-XXXXXX"));
    if (!spool->open())
        failToSpool(*spool);
    return spool;
}

// The spooled body in UTF-8, a piece at a time: a catalog in another charset is never held whole.
std::unique_ptr<QTemporaryFile> transcodedToUtf8(QFile &body, QStringConverter::Encoding encoding)
{
    constexpr qint64 kPiece = qint64(1) << 20;
    std::unique_ptr<QTemporaryFile> utf8 = openSpool();
    QStringDecoder decoder(encoding);
    if (!body.seek(0))
        failToSpool(body);
    while (!body.atEnd()) {
        const QString text = decoder.decode(body.read(kPiece));
        const QByteArray piece = text.toUtf8();
        if (utf8->write(piece) != piece.size())
            failToSpool(*utf8);
    }
    if (body.error() != QFileDevice::NoError)
        failToSpool(body);
    return utf8;
}

} // namespace

BackOfficeHttp::BackOfficeHttp(QUrl baseUrl, QString caFile)
    : m_baseUrl(std::move(baseUrl))
{
    if (!caFile.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(caFile));
        m_tls = tls;
    }
}

QCoro::Task<BackOfficeHttp::Body> BackOfficeHttp::receive(QByteArray method, QString pathAndQuery,
    std::optional<QString> bearerToken, ReplyLimits limits, std::optional<Json> body,
    QFileDevice *spool)
{
    QNetworkRequest request(QUrl(m_baseUrl.toString() + pathAndQuery));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (bearerToken)
        request.setRawHeader("Authorization", "Bearer " + bearerToken->toUtf8());
    request.setTransferTimeout(kSilenceLimitMs);
    if (m_tls)
        request.setSslConfiguration(*m_tls);

    // Deleted later: an aborted reply still runs its own code after the coroutine has resumed. A
    // request without a body starts at once, so the reader's read-ahead limit reaches Qt's
    // network thread before any reply: the catalog download relies on it.
    const QScopedPointer<QNetworkReply, QScopedPointerDeleteLater> reply(body
            ? m_network.sendCustomRequest(request, method, QByteArray::fromStdString(body->dump()))
            : m_network.sendCustomRequest(request, method));
    LimitedReplyReader reader(*reply, limits, spool);
    co_await reply.get();

    switch (reader.breach()) {
    case LimitedReplyReader::Breach::Deadline:
        throw NetworkError(describeMissedDeadline(*reply, limits).toStdString());
    case LimitedReplyReader::Breach::TooLarge:
        throw NetworkError("The server's reply was too large.");
    case LimitedReplyReader::Breach::Unsaved:
        failToSpool(*spool);
    case LimitedReplyReader::Breach::None:
        break;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || cutOff(*reply))
        throw NetworkError(describeTransportFailure(*reply).toStdString());
    Body received{reader.takeBody(), reply->header(QNetworkRequest::ContentTypeHeader).toString()};
    if (status.toInt() >= 400)
        throw ApiException(status.toInt(), decodeBody(received.bytes, received.contentType));
    co_return received;
}

QCoro::Task<QString> BackOfficeHttp::send(QByteArray method, QString pathAndQuery,
    std::optional<QString> bearerToken, ReplyLimits limits, std::optional<Json> body)
{
    const Body received = co_await receive(std::move(method), std::move(pathAndQuery),
        std::move(bearerToken), limits, std::move(body));
    co_return decodeBody(received.bytes, received.contentType);
}

QCoro::Task<ReplyBytes> BackOfficeHttp::download(
    QByteArray method, QString pathAndQuery, std::optional<QString> bearerToken, ReplyLimits limits)
{
    std::unique_ptr<QTemporaryFile> spool = openSpool();
    const Body received = co_await receive(std::move(method), std::move(pathAndQuery),
        std::move(bearerToken), limits, std::nullopt, spool.get());
    if (spool->error() != QFileDevice::NoError)
        failToSpool(*spool);
    const QStringConverter::Encoding encoding = bodyEncoding(received.contentType);
    if (encoding != QStringConverter::Utf8)
        spool = transcodedToUtf8(*spool, encoding);
    co_return ReplyBytes(std::move(spool));
}

QCoro::Task<Json> BackOfficeHttp::sendForObject(QByteArray method, QString path,
    std::optional<QString> bearerToken, ReplyLimits limits, std::optional<Json> body)
{
    Json reply
        = parseReplyBody(co_await send(method, path, bearerToken, limits, std::move(body)), path);
    if (!reply.is_object())
        throw JsonShapeError("The back office answered " + toStd(path) + " with no JSON object");
    co_return reply;
}

QCoro::Task<Json> BackOfficeHttp::sendForArray(
    QByteArray method, QString path, std::optional<QString> bearerToken, ReplyLimits limits)
{
    Json reply = parseReplyBody(co_await send(method, path, bearerToken, limits), path);
    if (!reply.is_array())
        throw JsonShapeError("The back office answered " + toStd(path) + " with no JSON list");
    co_return reply;
}
