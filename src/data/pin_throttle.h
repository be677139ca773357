#pragma once

// Guessing a four-digit PIN must take longer than a shift. Five wrong PINs lock a pad for 30 s,
// and each further round of five locks it twice as long, up to 15 minutes:
// - The sign-in pad knows whom a PIN is for and counts each person's wrong PINs apart; only that
//   person's right PIN starts their count over, so signing in as oneself between guesses at a
//   colleague's PIN clears nothing.
// - Each pad also counts every wrong PIN typed on it, for whomever. No right PIN clears that count
//   (an approval least of all: the approval pad cannot tell whose PIN was meant); it and the
//   rounds start over once the pad has seen no wrong PIN for 15 minutes after its last lock ended.
// A lock is kept as the wrong PIN that started it and its length, and a running terminal counts it
// down on a steady clock, so setting the wall clock back or forward neither stretches nor ends
// it. The counts live in the database, so a restart keeps them.

#include "utils/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <array>
#include <chrono>
#include <optional>

class AppDatabase;

// The two pads are counted apart: a cashier's typos never lock the supervisor's approval.
enum class PinPad { signIn, approval };

// What one wrong PIN did: the lock it started, if it completed a round.
struct PinFailure {
    std::optional<std::chrono::seconds> lockedFor;
    qint64 round = 0; // the locked round's number, counted since the pad was last quiet
};

class PinThrottle
{
public:
    explicit PinThrottle(AppDatabase &database);

    static constexpr int attemptsPerRound = 5;
    static constexpr std::chrono::minutes quietPeriod{15};
    // 30 s for the first locked round, doubling for each one after it, never above 15 minutes.
    static std::chrono::seconds lockFor(qint64 round);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setSteadyClock(SteadyClock clock) { m_steadyClock = std::move(clock); }
    SteadyTime steadyNow() const { return m_steadyClock(); }

    // When the pad opens again, on the steady clock, or nothing when it is open now.
    QCoro::Task<std::optional<SteadyTime>> lockedUntil(PinPad pad);
    // `person`: the employee the PIN was typed for, on the sign-in pad.
    QCoro::Task<PinFailure> recordFailure(PinPad pad, std::optional<QString> person = std::nullopt);
    // A right PIN at the sign-in pad: that person's count starts over, and nothing else.
    QCoro::Task<> recordSignIn(QString person);

    // The last wrong PIN at a pad as stored (whole seconds) and where it fell on the steady clock.
    struct Anchor {
        QDateTime stored;
        SteadyTime steady;
    };

private:
    std::optional<Anchor> &anchor(PinPad pad) { return m_anchors[std::size_t(pad)]; }

    AppDatabase &m_database;
    Clock m_clock = systemClock;
    SteadyClock m_steadyClock = steadyClock;
    // Known only while the terminal runs; after a restart the wall clock stands in, once.
    std::array<std::optional<Anchor>, 2> m_anchors;
};
