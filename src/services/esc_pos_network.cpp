#include "esc_pos_network.h"

#include "services/printer_connection_exception.h"

#include <QCoroAbstractSocket>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto kConnectTimeout = 5s;
// A printer that took the connection but stops reading (paper out, cover open) holds the last
// bytes in its buffer; after this long without progress the copy counts as failed.
constexpr auto kStallLimit = 30s;

PrinterConnectionException unreachable(const QString &host, int port, const QString &reason)
{
    return PrinterConnectionException(
        u"Could not reach %1:%2 — %3"_s.arg(host).arg(port).arg(reason).toStdString());
}

// The socket layer's own wording; a connect that ran out of time has none, so it gets the
// operating system's.
QString socketReason(const QTcpSocket &socket)
{
    if (socket.error() == QAbstractSocket::UnknownSocketError
        || socket.error() == QAbstractSocket::SocketTimeoutError)
        return u"Connection timed out"_s;
    return socket.errorString();
}

} // namespace

NetworkEscPosTransport::NetworkEscPosTransport(
    QString host, int port, std::chrono::milliseconds connectTimeout)
    : m_host(std::move(host))
    , m_port(port)
    , m_connectTimeout(connectTimeout)
{
}

QCoro::Task<> NetworkEscPosTransport::send(QByteArray bytes)
{
    const QString host = m_host.trimmed();
    if (host.isEmpty())
        throw PrinterConnectionException("Enter the printer IP address or hostname.");

    // The socket lives in this frame, so the connection is closed on every way out.
    QTcpSocket socket;
    socket.connectToHost(host, static_cast<quint16>(m_port));
    // Every state change is looked at, so a refusal fails at once instead of at the time limit.
    const QDeadlineTimer deadline(m_connectTimeout);
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState || deadline.hasExpired()) {
            const QString reason = socketReason(socket);
            socket.abort();
            throw unreachable(host, m_port, reason);
        }
        co_await qCoro(&socket, &QAbstractSocket::stateChanged,
            std::chrono::milliseconds(deadline.remainingTime()));
    }

    if (socket.write(bytes) != bytes.size())
        throw unreachable(host, m_port, socketReason(socket));
    while (socket.bytesToWrite() > 0) {
        if (!co_await qCoro(socket).waitForBytesWritten(kStallLimit)
            || socket.state() != QAbstractSocket::ConnectedState) {
            const QString reason = socketReason(socket);
            socket.abort();
            throw unreachable(host, m_port, reason);
        }
    }

    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState
        && !co_await qCoro(socket).waitForDisconnected(kStallLimit)) {
        const QString reason = socketReason(socket);
        socket.abort();
        throw unreachable(host, m_port, reason);
    }
}

std::unique_ptr<NetworkEscPosTransport> networkEscPosTransport(QString host, int port)
{
    return std::make_unique<NetworkEscPosTransport>(std::move(host), port, kConnectTimeout);
}
