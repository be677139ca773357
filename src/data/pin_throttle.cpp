#include "pin_throttle.h"

#include "database.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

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
        "INSERT OR REPLACE INTO pin_throttles (pad, failures, locked_rounds, locked_until) "
        "VALUES (?, ?, ?, ?)");
    sqlvalue::bind(st, 1, state.pad);
    sqlvalue::bind(st, 2, state.failures);
    sqlvalue::bind(st, 3, state.lockedRounds);
    sqlvalue::bind(st, 4, state.lockedUntil);
    st.exec();
}

} // namespace

PinThrottle::PinThrottle(AppDatabase &database)
    : m_database(database)
{
}

std::chrono::seconds PinThrottle::lockFor(qint64 round)
{
    // Past five doublings the cap holds, and the shift never overflows.
    const qint64 doublings = std::clamp<qint64>(round - 1, 0, 5);
    return std::chrono::seconds(std::min<qint64>(qint64(30) << doublings, 15 * 60));
}

QCoro::Task<std::optional<QDateTime>> PinThrottle::lockedUntil(PinPad pad)
{
    const PinThrottleState state = co_await m_database.run(
        [key = padKey(pad)](SQLite::Database &db) { return stateIn(db, key); });
    if (state.lockedUntil && *state.lockedUntil > now())
        co_return state.lockedUntil;
    co_return std::nullopt;
}

QCoro::Task<PinFailure> PinThrottle::recordFailure(PinPad pad)
{
    co_return co_await m_database.transaction(
        [key = padKey(pad), now = now()](SQLite::Database &db) {
            PinThrottleState state = stateIn(db, key);
            PinFailure failure;
            if (++state.failures >= attemptsPerRound) {
                state.failures = 0;
                failure.round = ++state.lockedRounds;
                failure.lockedUntil = now.addSecs(lockFor(failure.round).count());
                state.lockedUntil = failure.lockedUntil;
            }
            save(db, state);
            return failure;
        });
}

QCoro::Task<> PinThrottle::recordSuccess(PinPad pad)
{
    co_await m_database.run([key = padKey(pad)](SQLite::Database &db) {
        SQLite::Statement st(db, "DELETE FROM pin_throttles WHERE pad = ?");
        sqlvalue::bind(st, 1, key);
        st.exec();
    });
}
