#pragma once

// A loopback HTTP server that answers every request with one canned reply, for replies a real
// back office would never send (a malformed acknowledgement, a stalled answer), or with a reply
// chosen for each request. It keeps every request it received so tests can look at what was
// sent.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

struct CannedReply {
    int status = 200;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    QByteArray contentType = "application/json";
    // When set, the body leaves in pieces this large, one per turn of the event loop, as a large
    // reply does over a real network.
    qsizetype pieceBytes = 0;
};

class CannedHttpServer : public QObject
{
public:
    using Reply = CannedReply;
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        QHash<QByteArray, QByteArray> headers; // names in lower case

        bool hasHeader(const QByteArray &name) const { return headers.contains(name); }
    };

    using Responder = std::function<Reply(const Request &)>;

    explicit CannedHttpServer(Reply reply = Reply())
    {
        setReply(std::move(reply));
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_buffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString &path = {}) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    void setReply(Reply reply)
    {
        setResponder([reply = std::move(reply)](const Request &) { return reply; });
    }
    void setResponder(Responder respond) { m_respond = std::move(respond); }
    const QList<Request> &requests() const { return m_requests; }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        QHash<QByteArray, QByteArray> headers;
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const qsizetype length = headers.value("content-length").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        m_requests.append({requestLine.value(0), requestLine.value(1),
            buffer.mid(headerEnd + 4, length), headers});
        m_buffers.remove(socket);
        const Reply reply = m_respond(m_requests.last());
        QTimer::singleShot(reply.delay, socket, [socket, reply] {
            socket->write("HTTP/1.1 " + QByteArray::number(reply.status)
                + " Canned\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: "
                + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n");
            writePieces(
                socket, reply.body, reply.pieceBytes ? reply.pieceBytes : reply.body.size());
        });
    }

    static void writePieces(QTcpSocket *socket, QByteArray rest, qsizetype pieceBytes)
    {
        socket->write(rest.left(pieceBytes));
        socket->flush();
        if (rest.size() <= pieceBytes) {
            socket->disconnectFromHost();
            return;
        }
        QTimer::singleShot(0, socket, [socket, rest = rest.mid(pieceBytes), pieceBytes] {
            writePieces(socket, rest, pieceBytes);
        });
    }

    QTcpServer m_server;
    Responder m_respond;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
