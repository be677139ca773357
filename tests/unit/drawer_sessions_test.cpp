// Opening and closing the till, its rows and its outbox events, against a real database file.

#include "data/database.h"
#include "data/pos_repository.h"
#include "database_reads.h"
#include "settle.h"
#include "utils/json.h"
#include "utils/state_error.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>

namespace {

// Drives PosRepository's opening and closing of tills against a temporary database file and checks
// the session rows and the outbox events together, since each change has to write both or neither.
// The start helpers return running tasks, so a test can await one, settle it to look at its error,
// or overlap two. Sessions are read straight from their table and events from the pending outbox.
// The repository takes its time from the fixture's clock, which a test moves by assigning to it.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The trailing Z makes the result UTC, so the expected times do not depend on the machine's time
// zone.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(s(iso), Qt::ISODate);
}

// Awaits both tasks only after both have been started, so their database work overlaps.
QCoro::Task<std::pair<Outcome<QString>, Outcome<QString>>> settleBoth(
    QCoro::Task<QString> first, QCoro::Task<QString> second)
{
    // A refusal comes back as a value instead of being thrown here, so when the first task fails
    // the second is still awaited and both outcomes reach the test.
    Caught<QString> a = co_await caught(std::move(first));
    Caught<QString> b = co_await caught(std::move(second));
    co_return std::pair{Outcome<QString>{std::move(a.value), a.failure},
        Outcome<QString>{std::move(b.value), b.failure}};
}

// The members are built in order and destroyed in reverse: the repository goes before the database
// it refers to, and the database before the folder that holds its file.
class DrawerSessionsTest : public testing::Test
{
protected:
    // Returns the task without awaiting it, for tests that expect a refusal or start two opens at
    // once.
    QCoro::Task<QString> startOpen(const char *terminalId, qint64 openingMinor = 5000)
    {
        return repository.openDrawerSession({.branchId = s("branch-1"),
            .cashierId = s("cashier-a"),
            .openingMinor = openingMinor,
            .terminalId = s(terminalId)});
    }

    QString open(const char *terminalId, qint64 openingMinor = 5000)
    {
        return await(startOpen(terminalId, openingMinor));
    }

    // The amounts agree with each other: 4750 counted less 5000 expected is -250. The cashier
    // differs from the one who opens, so a test can tell which of the two ends up on the row and
    // in the event.
    QCoro::Task<> startClose(const QString &sessionId, const char *terminalId = "till-1")
    {
        return repository.closeDrawerSession({.branchId = s("branch-1"),
            .cashierId = s("cashier-b"),
            .closingMinor = 4750,
            .expectedCashMinor = 5000,
            .sessionId = sessionId,
            .terminalId = s(terminalId),
            .varianceMinor = -250});
    }

    // Reads the table directly, closed sessions included, where activeDrawerSession would show
    // only an open one.
    QList<DrawerSession> sessions()
    {
        return await(database.run([](SQLite::Database &db) {
            SQLite::Statement st(db, Tables::drawerSessions.selectAllSql() + " ORDER BY opened_at");
            return readRows<DrawerSession>(st);
        }));
    }

    QList<OutboxEvent> events(const char *type)
    {
        QList<OutboxEvent> matching;
        for (const OutboxEvent &event : await(pendingOutbox(database))) {
            if (event.type == s(type))
                matching << event;
        }
        return matching;
    }

    QTemporaryDir dir;
    AppDatabase database{dir.filePath(QStringLiteral("orvane_pos.sqlite"))};
    QDateTime now = utc("2024-03-05T07:15:30Z");
    // The clock is read through the fixture at each call, so a later assignment to now takes
    // effect without a new repository.
    PosRepository repository{database, [this] { return now; }};
};

TEST_F(DrawerSessionsTest, OpeningWritesTheSessionAndItsEvent)
{
    struct Case {
        const char *terminalId;
        qint64 openingMinor;
        const char *openingText;
    };
    // Zero is a case of its own: an empty till must be written as "0" and not left out. Each case
    // has its own terminal, as the till of the first is still open when the second runs.
    for (const Case &c : {Case{"till-1", 0, "0"}, Case{"till-2", 5000, "5000"}}) {
        SCOPED_TRACE(c.openingText);
        const QString id = open(c.terminalId, c.openingMinor);

        const DrawerSession expected{.id = id,
            .branchId = s("branch-1"),
            .terminalId = s(c.terminalId),
            .cashierId = s("cashier-a"),
            .openingMinor = c.openingMinor,
            .closingMinor = std::nullopt,
            .openedAt = now,
            .closedAt = std::nullopt,
            .status = s("OPEN")};
        EXPECT_EQ(await(repository.activeDrawerSession(s(c.terminalId))), expected);

        const OutboxEvent event = events("CASH_DRAWER_OPENED").last();
        // Compared as exact text, so the order of the keys and the writing of amounts as strings
        // are part of what is checked.
        EXPECT_EQ(event.payloadJson,
            s(R"({"sessionId":")") + id + s(R"(","cashierId":"cashier-a","openingMinor":")")
                + s(c.openingText) + s(R"(","branchId":"branch-1","terminalId":")")
                + s(c.terminalId) + s(R"("})"));
        EXPECT_EQ(event.occurredAt, expected.openedAt);
        EXPECT_NE(event.clientEventId, id);
        EXPECT_EQ(event.status, u"PENDING");
        EXPECT_EQ(event.retryCount, 0);
    }
}

TEST_F(DrawerSessionsTest, SecondOpenOnTheSameTerminalIsRefused)
{
    open("till-1");
    const Outcome<QString> second = settle(startOpen("till-1"));

    // Rethrowing the kept error checks its type; the message is compared separately below.
    EXPECT_THROW(std::rethrow_exception(second.error), StateError);
    EXPECT_EQ(errorText(second.error), "A till session is already open on this terminal.");
    EXPECT_EQ(sessions().size(), 1);
    EXPECT_EQ(events("CASH_DRAWER_OPENED").size(), 1);
}

TEST_F(DrawerSessionsTest, OverlappingOpensLeaveOneSession)
{
    const auto [first, second] = await(settleBoth(startOpen("till-1"), startOpen("till-1")));

    // Differing values mean one failed and one succeeded. Which of the two wins is left open, so
    // the refused one is picked out below.
    EXPECT_NE(bool(first.error), bool(second.error)) << "exactly one open must succeed";
    const Outcome<QString> &refused = first.error ? first : second;
    EXPECT_EQ(errorText(refused.error), "A till session is already open on this terminal.");
    EXPECT_EQ(sessions().size(), 1);
    EXPECT_EQ(events("CASH_DRAWER_OPENED").size(), 1);
}

TEST_F(DrawerSessionsTest, ClosingWritesTheCountAndItsEvent)
{
    const QString id = open("till-1");
    const QDateTime openedAt = now;
    // The clock moves between opening and closing, so a close that overwrote the opening time or
    // reused it would be noticed.
    now = utc("2024-03-05T15:45:10Z");
    await(startClose(id));

    const QList<DrawerSession> rows = sessions();
    ASSERT_EQ(rows.size(), 1);
    const DrawerSession expected{.id = id,
        .branchId = s("branch-1"),
        .terminalId = s("till-1"),
        .cashierId = s("cashier-a"), // the opener stays on the row
        .openingMinor = 5000,
        .closingMinor = 4750,
        .openedAt = openedAt,
        .closedAt = now,
        .status = s("CLOSED")};
    EXPECT_EQ(rows[0], expected);
    EXPECT_EQ(await(repository.activeDrawerSession(s("till-1"))), std::nullopt);

    const QList<OutboxEvent> closed = events("CASH_DRAWER_CLOSED");
    ASSERT_EQ(closed.size(), 1);
    // The count appears twice in the event, as closingMinor and countedCashMinor, both 4750.
    EXPECT_EQ(closed[0].payloadJson,
        s(R"({"sessionId":")") + id
            + s(R"(","cashierId":"cashier-b","closingMinor":"4750",)"
                R"("expectedCashMinor":"5000","countedCashMinor":"4750",)"
                R"("varianceMinor":"-250","branchId":"branch-1","terminalId":"till-1"})"));
    EXPECT_EQ(closed[0].occurredAt, expected.closedAt);
}

TEST_F(DrawerSessionsTest, ClosingASessionThatIsNotOpenIsRefused)
{
    const QString id = open("till-1");
    await(startClose(id));

    // A session already closed and an id that was never used are refused alike. The single event
    // counted at the end is that of the first, successful close.
    for (const QString &sessionId : {id, s("no-such-session")}) {
        SCOPED_TRACE(sessionId.toStdString());
        const Outcome<void> outcome = settle(startClose(sessionId));
        EXPECT_THROW(std::rethrow_exception(outcome.error), StateError);
        EXPECT_EQ(errorText(outcome.error), "No open till session found to close.");
    }
    EXPECT_EQ(events("CASH_DRAWER_CLOSED").size(), 1);
}

TEST_F(DrawerSessionsTest, TerminalsHaveTheirOwnTills)
{
    const QString first = open("till-1");
    const QString other = open("till-2");
    // Closing one till must not touch the other, so till-2 is expected to keep its session.
    await(startClose(first));

    const std::optional<DrawerSession> stillOpen
        = await(repository.activeDrawerSession(s("till-2")));
    ASSERT_TRUE(stillOpen.has_value());
    EXPECT_EQ(stillOpen->id, other);

    // A closed till can be followed by a new one.
    const QString reopened = open("till-1");
    EXPECT_NE(reopened, first);
    EXPECT_EQ(await(repository.activeDrawerSession(s("till-1")))->id, reopened);
}

TEST_F(DrawerSessionsTest, AFailedEventLeavesTheSessionUnchanged)
{
    const QString id = open("till-1");
    // The trigger makes any further insert into the outbox fail, after the first session and its
    // event are stored. A change to a session can then survive only if it is not undone together
    // with its event.
    await(database.run([](SQLite::Database &db) {
        db.exec("CREATE TRIGGER outbox_down BEFORE INSERT ON outbox_events "
                "BEGIN SELECT RAISE(ABORT, 'outbox unavailable'); END");
    }));

    EXPECT_NE(settle(startClose(id)).error, nullptr);
    EXPECT_NE(settle(startOpen("till-2")).error, nullptr);

    const QList<DrawerSession> rows = sessions();
    // One row shows that the failed open for till-2 left nothing behind; the empty closing fields
    // show that the failed close was undone as well.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].status, u"OPEN");
    EXPECT_EQ(rows[0].closingMinor, std::nullopt);
    EXPECT_EQ(rows[0].closedAt, std::nullopt);
    // The one event left is that of the open made before the trigger existed.
    EXPECT_EQ(await(database.pendingOutboxCount()), 1);
}

} // namespace
