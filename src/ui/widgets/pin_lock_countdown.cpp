/*
 * Holds the moment a lock ends and, while there is one, wakes each second to announce the new wait
 * or to clear the lock.
 */
#include "pin_lock_countdown.h"

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

PinLockCountdown::PinLockCountdown(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &PinLockCountdown::tick);
}

void PinLockCountdown::lockUntil(std::optional<SteadyTime> until)
{
    m_until = std::move(until);
    if (m_until)
        m_timer.start();
    // Announces the new state without waiting a second, and drops a moment already past, stopping
    // the timer just started.
    tick();
}

void PinLockCountdown::tick()
{
    if (m_until && *m_until <= m_clock())
        m_until.reset();
    if (!m_until)
        m_timer.stop();
    Q_EMIT changed();
}

QString PinLockCountdown::text() const
{
    if (!m_until)
        return {};
    // Rounded up: the pad never shows 0:00 while it is still locked.
    const auto left = std::chrono::ceil<std::chrono::seconds>(*m_until - m_clock());
    // With 26.2 seconds left this is 27, shown as 0:27.
    const qint64 secs = std::max<qint64>(0, left.count());
    return u"Too many wrong PINs. Try again in %1:%2."_s.arg(
        QString::number(secs / 60), QString::number(secs % 60).rightJustified(2, u'0'));
}
