#pragma once

// Network thermal printers: one TCP connection per receipt copy to the printer's raw port (9100
// unless configured otherwise). No reply is read; success means the printer's socket took every
// byte and the connection closed cleanly.

#include "services/esc_pos_transport.h"

#include <QString>

#include <chrono>
#include <memory>

class NetworkEscPosTransport : public EscPosTransport
{
public:
    // `host` as configured; it is trimmed when sending.
    NetworkEscPosTransport(QString host, int port, std::chrono::milliseconds connectTimeout);

    // "Enter the printer IP address or hostname." for a blank host; "Could not reach host:port —
    // reason" when the connection cannot be made, or breaks, before every byte is taken.
    QCoro::Task<> send(QByteArray bytes) override;

    const QString &host() const { return m_host; }
    int port() const { return m_port; }
    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }

private:
    QString m_host;
    int m_port;
    std::chrono::milliseconds m_connectTimeout;
};

// A switched-off printer then costs the cashier at most 5 seconds per copy.
std::unique_ptr<NetworkEscPosTransport> networkEscPosTransport(QString host, int port);
