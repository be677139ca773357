#pragma once

// A loopback HTTP server whose replies never end, for the limits that keep one reply from holding
// the terminal forever or exhausting its memory. `Trickle` sends a space of JSON body every
// 200 ms, slower than any reply may take but often enough never to fall silent; `Flood` sends
// body bytes as fast as the client takes them. It counts what it sent, so a test can see how
// soon the client hung up.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <chrono>

class EndlessHttpServer : public QObject
{
public:
    enum class Pace { Trickle, Flood };

    explicit EndlessHttpServer(Pace pace)
        : m_pace(pace)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                ++m_requests;
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // Answered once the request begins to arrive, as a server does; the request
                // itself is never read: every request gets the same endless answer.
                connect(
                    socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); },
                    Qt::SingleShotConnection);
            }
        });
    }

    QUrl url(const QString &path = {}) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int requests() const { return m_requests; }
    qint64 bytesSent() const { return m_bytesSent; }

private:
    void answer(QTcpSocket *socket)
    {
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
            "{\"products\":[");
        if (m_pace == Pace::Trickle) {
            auto *drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket, [this, socket] { send(socket, " "); });
            drip->start(std::chrono::milliseconds(200));
            return;
        }
        static const QByteArray chunk = QByteArray(64 * 1024, ' ');
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
            if (socket->bytesToWrite() == 0)
                send(socket, chunk);
        });
        send(socket, chunk);
    }

    void send(QTcpSocket *socket, const QByteArray &bytes)
    {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        socket->write(bytes);
        m_bytesSent += bytes.size();
    }

    Pace m_pace;
    QTcpServer m_server;
    int m_requests = 0;
    qint64 m_bytesSent = 0;
};
