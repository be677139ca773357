#pragma once

// The locked PIN pad's wait, counting down each second, for the sign-in screen and the
// supervisor approval alike. The pad's owner hands it the lock the throttle reports.

#include "utils/clock.h"

#include <QObject>
#include <QTimer>

#include <optional>

class PinLockCountdown : public QObject
{
    Q_OBJECT

public:
    explicit PinLockCountdown(QObject *parent = nullptr);

    // The throttle's steady clock, so that the wait shown agrees with the lock it reports.
    void setClock(SteadyClock clock) { m_clock = std::move(clock); }
    // Starts counting down to `until`; nothing (or a past moment) opens the pad.
    void lockUntil(std::optional<SteadyTime> until);

    bool locked() const { return m_until.has_value(); }
    // "Too many wrong PINs. Try again in 0:27."; empty while the pad is open.
    QString text() const;

Q_SIGNALS:
    // Each second of the wait, and once when the pad opens.
    void changed();

private:
    void tick();

    SteadyClock m_clock = steadyClock;
    std::optional<SteadyTime> m_until;
    QTimer m_timer;
};
