#pragma once

// Serial (RS-232) thermal printers: the port is opened for each receipt copy at the configured
// speed, 8 data bits, no parity and one stop bit, with hardware (RTS/CTS) or no flow control, and
// closed once the line has carried the stream. No reply is read.

#include "services/esc_pos_transport.h"
#include "services/pos_settings.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class SerialEscPosTransport : public EscPosTransport
{
public:
    // `port` as configured ("COM3", "/dev/ttyUSB0"); it is trimmed when sending.
    SerialEscPosTransport(QString port, int baudRate, SerialFlowControl flowControl,
        std::chrono::milliseconds stallLimit);

    // "Select the COM port for your serial printer." for a blank port; "Cannot open PORT: why."
    // when the port is missing, busy or refuses its settings; a failure naming the port when
    // no byte leaves for the stall limit.
    QCoro::Task<> send(QByteArray bytes) override;

private:
    QString m_port;
    int m_baudRate;
    SerialFlowControl m_flowControl;
    std::chrono::milliseconds m_stallLimit;
};

// A printer that stops taking data then costs the cashier at most 10 seconds per copy.
std::unique_ptr<SerialEscPosTransport> serialEscPosTransport(
    QString port, int baudRate, SerialFlowControl flowControl);

// The serial ports this computer has, by the names the transport opens: "COM3" on Windows, the
// device path ("/dev/ttyUSB0") elsewhere.
QStringList listSerialPorts();
