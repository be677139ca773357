/*
 * Opens a pseudo-terminal pair, collects the bytes that arrive at the printer's end and files them
 * as one job after 300 ms of silence. The event loop drives it: the notifier triggers reading,
 * reading restarts the pause timer, and the timer ends the job. The bytes gathered so far are the
 * state these steps share.
 */
#include "serial_line_listener.h"

#include "receipt_filer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Longer than any gap inside one job: the terminal writes a receipt copy in one go.
constexpr auto kJobPause = 300ms;

} // namespace

SerialLineListener::SerialLineListener(ReceiptFiler &filer, QObject *parent)
    : QObject(parent)
    , m_filer(filer)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(kJobPause);
    connect(&m_pause, &QTimer::timeout, this, &SerialLineListener::endJob);
}

SerialLineListener::~SerialLineListener()
{
    // The notifier watches m_line, so it has to go before that descriptor is closed.
    m_notifier.reset();
    if (m_terminalEnd >= 0)
        ::close(m_terminalEnd);
    if (m_line >= 0)
        ::close(m_line);
}

bool SerialLineListener::open()
{
    // Has to run straight after the failing call, before anything else changes errno. Descriptors
    // already open are left to the destructor.
    const auto failed = [this] {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    };
    m_line = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_line < 0 || ::grantpt(m_line) != 0 || ::unlockpt(m_line) != 0)
        return failed();
    // ptsname() returns a buffer that a later call may overwrite, so the name is copied at once.
    const QByteArray device = ::ptsname(m_line);
    m_terminalEnd = ::open(device.constData(), O_RDWR | O_NOCTTY);
    termios settings{};
    if (m_terminalEnd < 0 || ::tcgetattr(m_terminalEnd, &settings) != 0)
        return failed();
    // Raw, as a printer's port is: bytes pass unchanged, line feeds included.
    ::cfmakeraw(&settings);
    // Without O_NONBLOCK, the loop in read() would block the event loop once the bytes ran out.
    if (::tcsetattr(m_terminalEnd, TCSANOW, &settings) != 0
        || ::fcntl(m_line, F_SETFL, O_NONBLOCK) != 0)
        return failed();

    m_notifier = std::make_unique<QSocketNotifier>(m_line, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SerialLineListener::read);
    writeLine(stdout, u"Listening on "_s + QString::fromLocal8Bit(device));
    return true;
}

void SerialLineListener::read()
{
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(m_line, chunk, sizeof chunk);
        if (got > 0) {
            m_job.append(chunk, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break; // drained (EAGAIN)
    }
    // Restarts a pause already running: bytes at 0 and 200 ms end the job at about 500 ms.
    if (!m_job.isEmpty())
        m_pause.start();
}

void SerialLineListener::endJob()
{
    // Empties m_job before filing, so the next job starts from nothing.
    Q_EMIT jobHandled(m_filer.file(std::exchange(m_job, {})));
}
