#pragma once

// Network receipt printers on 127.0.0.1 for the printing tests: one that keeps what each
// connection brought, and one that never answers. Nothing here leaves the loopback address.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Accepts every connection and keeps its bytes, one stream per connection, once the peer closes.
class LoopbackPrinter
{
public:
    LoopbackPrinter()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                if (m_onConnection)
                    m_onConnection();
                QObject::connect(socket, &QTcpSocket::readyRead,
                    [this, socket] { m_pending[socket] += socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, [this, socket] {
                    m_streams.append(m_pending.take(socket) + socket->readAll());
                    socket->deleteLater();
                });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }

    // Runs `act` as each connection arrives: while the terminal is in the middle of a print.
    void whenConnected(std::function<void()> act) { m_onConnection = std::move(act); }

    // Runs the event loop until `count` connections have closed (or the limit passes), then a
    // moment longer so that a surplus connection would show.
    QList<QByteArray> streams(
        qsizetype count, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const QDeadlineTimer deadline(limit);
        while (m_streams.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        const QDeadlineTimer grace(std::chrono::milliseconds(100));
        while (!grace.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return m_streams;
    }

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<QByteArray> m_streams;
    std::function<void()> m_onConnection;
};

// A printer that takes no new connection and never answers: a listener whose accept queue is
// full, so the kernel drops further connection requests without a reply.
class SilentPrinter
{
public:
    SilentPrinter()
    {
        m_server.setListenBacklogSize(0);
        m_server.listen(QHostAddress::LocalHost, 0);
        m_server.pauseAccepting();
        for (int i = 0; i < 8; ++i) {
            auto filler = std::make_unique<QTcpSocket>();
            filler->connectToHost(QHostAddress::LocalHost, port());
            const bool taken = filler->waitForConnected(300);
            m_fillers.push_back(std::move(filler));
            if (!taken)
                break; // the queue is full from here on
        }
    }

    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
};

// A port on 127.0.0.1 where nothing listens: connections are refused at once.
inline quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
