#pragma once

// Guessing a four-digit PIN must take longer than a shift: after five wrong PINs in a row at a
// pad, the pad locks for 30 s, and each further round of five locks it twice as long, up to
// 15 minutes. A right PIN starts over. The count lives in the database, so a restart keeps it.

#include "utils/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

class AppDatabase;

// The two pads are counted apart: a cashier's typos never lock the supervisor's approval.
enum class PinPad { signIn, approval };

// What one wrong PIN did: the lock it started, if it completed a round.
struct PinFailure {
    std::optional<QDateTime> lockedUntil;
    qint64 round = 0; // the locked round's number, counted since the last right PIN
};

class PinThrottle
{
public:
    explicit PinThrottle(AppDatabase &database);

    static constexpr int attemptsPerRound = 5;
    // 30 s for the first locked round, doubling for each one after it, never above 15 minutes.
    static std::chrono::seconds lockFor(qint64 round);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock(); }

    // When the pad opens again, or nothing when it is open now.
    QCoro::Task<std::optional<QDateTime>> lockedUntil(PinPad pad);
    QCoro::Task<PinFailure> recordFailure(PinPad pad);
    QCoro::Task<> recordSuccess(PinPad pad);

private:
    AppDatabase &m_database;
    Clock m_clock = systemClock;
};
