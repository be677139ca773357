#include "esc_pos_serial.h"

#include "services/printer_connection_exception.h"

#include <QCoroIODevice>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto kStallLimit = 10s;
// A serial driver keeps up to a page of output after taking it from the program.
constexpr qsizetype kDriverBuffer = 4096;
// Start bit, eight data bits, stop bit.
constexpr int kBitsPerByte = 10;
constexpr auto kLinePoll = 100ms;

PrinterConnectionException failure(const QString &text)
{
    return PrinterConnectionException(text.toStdString());
}

// Qt's own wording, as the end of a sentence.
QString reasonOf(const QSerialPort &port)
{
    QString reason = port.errorString();
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return reason;
}

PrinterConnectionException cannotOpen(const QString &name, const QSerialPort &port)
{
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return failure(u"Cannot open %1: this computer has no port of that name. Check the cable "
                       "and the port chosen in Settings."_s.arg(name));
    case QSerialPort::PermissionError: {
        // Windows and the port lock both say "busy" this way; a device file this user may not
        // write (a name Qt looks up under /dev, or a path) says it too.
        const QFileInfo device(name.startsWith(u'/') ? name : u"/dev/"_s + name);
        if (device.exists() && !device.isWritable())
            return failure(u"Cannot open %1: this user has no permission to use it."_s.arg(name));
        return failure(u"Cannot open %1: it is in use by another program."_s.arg(name));
    }
    default:
        return failure(u"Cannot open %1: %2."_s.arg(name, reasonOf(port)));
    }
}

PrinterConnectionException stalled(const QString &name)
{
    return failure(u"The printer on %1 stopped taking data. Check that it is switched on, has "
                   "paper and its cover is closed."_s.arg(name));
}

std::chrono::milliseconds lineTime(qsizetype bytes, int baudRate)
{
    const qint64 bits = qint64(bytes) * kBitsPerByte;
    const qint64 rate = std::max(baudRate, 1);
    return std::chrono::milliseconds((bits * 1000 + rate - 1) / rate);
}

// A printer on hardware flow control that cannot print holds CTS low, and nothing leaves the
// driver. Ports without modem lines (a pseudo-terminal) cannot tell and count as free.
bool holdsTheLine(QSerialPort &port)
{
    port.clearError();
    const QSerialPort::PinoutSignals lines = port.pinoutSignals();
    return port.error() == QSerialPort::NoError && !(lines & QSerialPort::ClearToSendSignal);
}

} // namespace

SerialEscPosTransport::SerialEscPosTransport(
    QString port, int baudRate, SerialFlowControl flowControl, std::chrono::milliseconds stallLimit)
    : m_port(std::move(port))
    , m_baudRate(baudRate)
    , m_flowControl(flowControl)
    , m_stallLimit(stallLimit)
{
}

QCoro::Task<> SerialEscPosTransport::send(QByteArray bytes)
{
    const QString name = m_port.trimmed();
    if (name.isEmpty())
        throw PrinterConnectionException("Select the COM port for your serial printer.");

    // The port lives in this frame, so it is closed on every way out.
    QSerialPort port;
    port.setPortName(name);
    port.setBaudRate(m_baudRate);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(m_flowControl == SerialFlowControl::hardware ? QSerialPort::HardwareControl
                                                                     : QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::WriteOnly))
        throw cannotOpen(name, port);

    // Whatever is still queued when the copy fails is dropped, so closing does not wait for a
    // line that no longer moves.
    const auto abandon = [&](PrinterConnectionException why) {
        port.clear(QSerialPort::Output);
        return why;
    };
    if (port.write(bytes) != bytes.size())
        throw abandon(failure(u"Cannot print to %1: %2."_s.arg(name, reasonOf(port))));
    while (port.bytesToWrite() > 0) {
        const bool moved = (co_await qCoro(port).waitForBytesWritten(m_stallLimit)).has_value();
        if (port.error() != QSerialPort::NoError)
            throw abandon(failure(u"Cannot print to %1: %2."_s.arg(name, reasonOf(port))));
        if (!moved)
            throw abandon(stalled(name));
    }

    // The driver sends what it took at line speed, and closing the port waits until it has:
    // that wait happens here, where the interface keeps running.
    co_await QCoro::sleepFor(lineTime(std::min(bytes.size(), kDriverBuffer), m_baudRate));
    if (m_flowControl == SerialFlowControl::hardware) {
        const QDeadlineTimer deadline(m_stallLimit);
        while (holdsTheLine(port)) {
            if (deadline.hasExpired())
                throw abandon(stalled(name));
            co_await QCoro::sleepFor(kLinePoll);
        }
    }
}

std::unique_ptr<SerialEscPosTransport> serialEscPosTransport(
    QString port, int baudRate, SerialFlowControl flowControl)
{
    return std::make_unique<SerialEscPosTransport>(
        std::move(port), baudRate, flowControl, kStallLimit);
}

QStringList listSerialPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        names.append(info.portName());
#else
        names.append(info.systemLocation());
#endif
    }
    return names;
}
