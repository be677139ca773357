#pragma once

// A pseudo-terminal pair in place of a serial printer's cable: the terminal opens the device
// node as its serial port, and the test reads what arrives at the other end, or leaves it there
// as a printer that stops reading does.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        m_line = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_line < 0 || ::grantpt(m_line) != 0 || ::unlockpt(m_line) != 0)
            throw std::runtime_error("no pseudo-terminal");
        m_devicePath = QString::fromLocal8Bit(::ptsname(m_line));
        // The device end stays open here too, so the line does not hang up between prints.
        m_deviceEnd = ::open(::ptsname(m_line), O_RDWR | O_NOCTTY);
        termios settings{};
        if (m_deviceEnd < 0 || ::tcgetattr(m_deviceEnd, &settings) != 0)
            throw std::runtime_error("no pseudo-terminal device");
        ::cfmakeraw(&settings);
        ::tcsetattr(m_deviceEnd, TCSANOW, &settings);
        ::fcntl(m_line, F_SETFL, O_NONBLOCK);
    }

    ~PseudoTerminal()
    {
        ::close(m_deviceEnd);
        ::close(m_line);
    }

    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // The port name the terminal opens ("/dev/pts/3").
    const QString &devicePath() const { return m_devicePath; }

    // What has arrived, waiting until at least `size` bytes have or the limit passes.
    QByteArray read(qsizetype size, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        QByteArray received;
        const QDeadlineTimer deadline(limit);
        for (;;) {
            char chunk[16384];
            const ssize_t got = ::read(m_line, chunk, sizeof chunk);
            if (got > 0) {
                received.append(chunk, got);
                continue;
            }
            if (received.size() >= size || deadline.hasExpired())
                return received;
            pollfd readable{m_line, POLLIN, 0};
            ::poll(&readable, 1, int(deadline.remainingTime()));
        }
    }

private:
    int m_line = -1;
    int m_deviceEnd = -1;
    QString m_devicePath;
};
