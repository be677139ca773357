#pragma once

// JSON over HTTPS to the back office: one place that builds requests, sends them, decodes the
// whole reply and turns failures into ApiException or NetworkError.

#include "data/reply_bytes.h"
#include "utils/json.h"

#include <QFileDevice>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

// What one request may cost the terminal: a reply still arriving at `deadline` is given up, so a
// server that trickles cannot hold the outbox forever, and one that sends more than `maxBytes`
// is cut off before it exhausts memory.
struct ReplyLimits {
    std::chrono::milliseconds deadline;
    qint64 maxBytes;
};

// Activation, uploads, fiscal status and the manager's calls: their replies are small, so a few
// MiB leaves room for any honest one.
inline constexpr ReplyLimits kCallLimits{std::chrono::minutes(2), qint64(4) << 20};

class BackOfficeHttp
{
public:
    // `caFile`, when given, is trusted in addition to the system's certificate authorities (a
    // development back office with its own certificate).
    BackOfficeHttp(QUrl baseUrl, QString caFile = {});

    // `bearerToken`: none sends no Authorization header; an empty token still sends one.
    // A status of 400 or more throws ApiException; no answer, or one past `limits`, throws
    // NetworkError. Otherwise returns the decoded body text.
    QCoro::Task<QString> send(QByteArray method, QString pathAndQuery,
        std::optional<QString> bearerToken, ReplyLimits limits,
        std::optional<Json> body = std::nullopt);

    // Like send, but the body as UTF-8 bytes spooled to a temporary file as they arrive and
    // mapped from there: a catalog download costs memory for its pages alone, never for a buffer
    // growing towards its cap. A file that cannot be written or read back throws
    // std::runtime_error.
    QCoro::Task<ReplyBytes> download(QByteArray method, QString pathAndQuery,
        std::optional<QString> bearerToken, ReplyLimits limits);

    // Like send, then decodes the text as JSON of the expected kind (JsonShapeError otherwise;
    // Json::parse_error for text that is not JSON). An empty body is a connection cut off before
    // it came: NetworkError.
    QCoro::Task<Json> sendForObject(QByteArray method, QString path,
        std::optional<QString> bearerToken, ReplyLimits limits,
        std::optional<Json> body = std::nullopt);
    QCoro::Task<Json> sendForArray(
        QByteArray method, QString path, std::optional<QString> bearerToken, ReplyLimits limits);

private:
    struct Body {
        QByteArray bytes;
        QString contentType;
    };
    // Sends and checks the status; the body as it arrived, held or (for a status below 400)
    // written to `spool` when one is given.
    QCoro::Task<Body> receive(QByteArray method, QString pathAndQuery,
        std::optional<QString> bearerToken, ReplyLimits limits, std::optional<Json> body,
        QFileDevice *spool = nullptr);

    QUrl m_baseUrl;
    QNetworkAccessManager m_network;
    std::optional<QSslConfiguration> m_tls;
};
