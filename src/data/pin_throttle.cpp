#include "pin_throttle.h"

#include "database.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

QString padKey(PinPad pad)
{
    return pad == PinPad::signIn ? u"sign-in"_s : u"approval"_s;
}

PinThrottleState stateIn(SQLite::Database &db, const QString &pad)
{
    SQLite::Statement st(db, Tables::pinThrottles.selectAllSql() + " WHERE pad = ?");
    sqlvalue::bind(st, 1, pad);
    return readFirstRow<PinThrottleState>(st).value_or(PinThrottleState{.pad = pad});
}

void save(SQLite::Database &db, const PinThrottleState &state)
{
    SQLite::Statement st(db,
        "INSERT OR REPLACE INTO pin_throttles (pad, failures, locked_rounds, last_failure_at, "
        "locked_secs) VALUES (?, ?, ?, ?, ?)");
    sqlvalue::bind(st, 1, state.pad);
    sqlvalue::bind(st, 2, state.failures);
    sqlvalue::bind(st, 3, state.lockedRounds);
    sqlvalue::bind(st, 4, state.lastFailureAt);
    sqlvalue::bind(st, 5, state.lockedSecs);
    st.exec();
}

// The person's wrong PINs, this one included.
qint64 countSignInFailure(SQLite::Database &db, const QString &person)
{
    SQLite::Statement st(db,
        "INSERT INTO sign_in_failures (employee_id, failures) VALUES (?, 1) "
        "ON CONFLICT (employee_id) DO UPDATE SET failures = failures + 1 RETURNING failures");
    sqlvalue::bind(st, 1, person);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

void clearSignInFailures(SQLite::Database &db, const QString &person)
{
    SQLite::Statement st(db, "DELETE FROM sign_in_failures WHERE employee_id = ?");
    sqlvalue::bind(st, 1, person);
    st.exec();
}

// Where the pad's last wrong PIN fell on the steady clock: where this run saw it, else as long
// ago as the wall clock says, and never later than now, so a clock set back cannot stretch a lock.
PinThrottle::Anchor lastFailureOf(const PinThrottleState &state,
    const std::optional<PinThrottle::Anchor> &known, const QDateTime &now, SteadyTime steadyNow)
{
    if (known && known->stored == *state.lastFailureAt)
        return *known;
    const qint64 ago = std::max<qint64>(0, state.lastFailureAt->msecsTo(now));
    return {*state.lastFailureAt, steadyNow - milliseconds(ago)};
}

struct Recorded {
    PinFailure failure;
    bool counted = false;
};

} // namespace

PinThrottle::PinThrottle(AppDatabase &database)
    : m_database(database)
{
}

seconds PinThrottle::lockFor(qint64 round)
{
    // Past five doublings the cap holds, and the shift never overflows.
    const qint64 doublings = std::clamp<qint64>(round - 1, 0, 5);
    return seconds(std::min<qint64>(qint64(30) << doublings, 15 * 60));
}

QCoro::Task<std::optional<SteadyTime>> PinThrottle::lockedUntil(PinPad pad)
{
    const PinThrottleState state = co_await m_database.run(
        [key = padKey(pad)](SQLite::Database &db) { return stateIn(db, key); });
    if (!state.lastFailureAt || state.lockedSecs <= 0)
        co_return std::nullopt;
    const SteadyTime now = steadyNow();
    // Kept, so that from now on only the steady clock counts the lock down.
    anchor(pad) = lastFailureOf(state, anchor(pad), m_clock(), now);
    const SteadyTime until = anchor(pad)->steady + seconds(state.lockedSecs);
    co_return until > now ? std::optional(until) : std::nullopt;
}

QCoro::Task<PinFailure> PinThrottle::recordFailure(PinPad pad, std::optional<QString> person)
{
    // Whole seconds, as the database keeps it, so that the anchor matches the row read back.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(m_clock().toSecsSinceEpoch(), Qt::UTC);
    const SteadyTime steadyNow = this->steadyNow();
    const Recorded recorded = co_await m_database.transaction(
        [key = padKey(pad), person, now, steadyNow, known = anchor(pad)](SQLite::Database &db) {
            PinThrottleState state = stateIn(db, key);
            Recorded recorded;
            if (state.lastFailureAt) {
                const auto since = steadyNow - lastFailureOf(state, known, now, steadyNow).steady;
                if (since < seconds(state.lockedSecs))
                    return recorded; // a try that slipped past a lock starting meanwhile
                if (since >= seconds(state.lockedSecs) + quietPeriod)
                    state.failures = state.lockedRounds = 0;
            }
            const qint64 personFailures = person ? countSignInFailure(db, *person) : 0;
            if (++state.failures >= attemptsPerRound || personFailures >= attemptsPerRound) {
                state.failures = 0;
                if (person)
                    clearSignInFailures(db, *person);
                recorded.failure.round = ++state.lockedRounds;
                recorded.failure.lockedFor = lockFor(recorded.failure.round);
            }
            state.lastFailureAt = now;
            state.lockedSecs = recorded.failure.lockedFor.value_or(seconds(0)).count();
            save(db, state);
            recorded.counted = true;
            return recorded;
        });
    if (recorded.counted)
        anchor(pad) = Anchor{now, steadyNow};
    co_return recorded.failure;
}

QCoro::Task<> PinThrottle::recordSignIn(QString person)
{
    co_await m_database.run([person](SQLite::Database &db) { clearSignInFailures(db, person); });
}
