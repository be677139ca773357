#pragma once

// A loopback HTTP server on a thread of its own that answers its one request with an endless
// JSON body, as fast as the client takes it, until it has sent `limit` bytes or the client hangs
// up. Unlike EndlessHttpServer it keeps sending while the test's thread is busy, so a test can
// see how much the client's network thread takes in while nothing reads the reply.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

class ThreadedFloodServer
{
public:
    explicit ThreadedFloodServer(qint64 limit)
        : m_thread([this, limit] { serve(limit); })
    {
        m_port = m_listening.get_future().get();
    }
    ~ThreadedFloodServer() { m_thread.join(); }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    qint64 bytesSent() const { return m_sent; }

    // Blocks the calling thread until the client has taken nothing for a second (or all was
    // sent) and returns what it took by then.
    qint64 bytesSentOnceStalled() const
    {
        for (qint64 before = -1; before != m_sent;) {
            before = m_sent;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return m_sent;
    }

private:
    void serve(qint64 limit)
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_listening.set_value(server.serverPort());
        if (!server.waitForNewConnection(30'000))
            return;
        const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        // Answered once the request begins to arrive; the request itself is never read.
        socket->waitForReadyRead(30'000);
        qint64 queued = socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
            "{\"products\":[");
        const QByteArray chunk(64 * 1024, ' ');
        while (m_sent < limit) {
            if (socket->bytesToWrite() == 0) {
                socket->write(chunk);
                queued += chunk.size();
            }
            // Waits while the client takes nothing; fails once it has hung up.
            if (!socket->waitForBytesWritten(30'000))
                return;
            m_sent = queued - socket->bytesToWrite();
        }
    }

    std::promise<quint16> m_listening;
    quint16 m_port = 0;
    std::atomic<qint64> m_sent = 0;
    std::thread m_thread;
};
