// The shared queries and the write rules of the local database, against a real file.

#include "data/database.h"
#include "data/row_writer.h"
#include "database_reads.h"
#include "settle.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a UTC time from whole seconds, the precision the database keeps, so a value written with
// it compares equal to the one read back.
QDateTime at(qint64 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC);
}

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class DatabaseQueriesTest : public testing::Test
{
protected:
    // Takes one of the Partial row types and waits for the write to finish, so later steps in a
    // test can rely on the row. The closure holds its own copy of the row. Fields left unset are
    // for the row writer or the table's defaults to settle, except required ones, which are
    // refused.
    template <typename Partial> void insert(Partial row)
    {
        await(database.run([row](SQLite::Database &db) { insertRow(db, row); }));
    }

    // Event ids must differ within a test, because client_event_id is unique. The retry count is
    // left unset, so a new event starts from the table's default.
    void insertEvent(const char *id, qint64 occurredAt, const char *status = "PENDING")
    {
        insert(PartialOutboxEvent{.clientEventId = s(id),
            .type = s("SALE_COMPLETED"),
            .payloadJson = s("{}"),
            .occurredAt = at(occurredAt),
            .status = s(status)});
    }

    // The table name is joined into the SQL because SQLite can bind values but not identifiers, so
    // pass only names fixed in code. Copying it to a std::string lets the closure own the text.
    qint64 count(const char *table)
    {
        return await(database.run([table = std::string(table)](SQLite::Database &db) {
            return db.execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
        }));
    }

    static QStringList ids(const QList<OutboxEvent> &events)
    {
        QStringList out;
        for (const OutboxEvent &e : events)
            out << e.clientEventId;
        return out;
    }

    // Must stay declared before the database: the path below is built from it, and members are
    // destroyed in reverse order, so the database goes away before its directory is deleted.
    QTemporaryDir dir;
    AppDatabase database{dir.filePath(QStringLiteral("orvane_pos.sqlite"))};
};

TEST_F(DatabaseQueriesTest, EmptyOutbox)
{
    EXPECT_TRUE(await(pendingOutbox(database)).isEmpty());
    EXPECT_EQ(await(database.pendingOutboxCount()), 0);
    // The three known statuses are reported with zero even when the table has no rows, so callers
    // need not handle a missing entry.
    const OutboxStatusCounts expected{{{s("PENDING"), 0}, {s("SYNCED"), 0}, {s("FAILED"), 0}}};
    EXPECT_EQ(await(database.outboxCountsByStatus()), expected);
    EXPECT_EQ(await(database.lastSuccessfulSyncAt()), std::nullopt);
    EXPECT_EQ(await(database.retryFailedOutbox()), 0);
}

// Insertion order differs from time order here, so a query without its sort on occurredAt would
// fail.
TEST_F(DatabaseQueriesTest, PendingEventsComeOldestFirstAndRecentNewestFirst)
{
    insertEvent("late", 300);
    insertEvent("early", 100);
    insertEvent("same-second-a", 200);
    insertEvent("same-second-b", 200);
    insertEvent("sent", 50, "SYNCED");

    // The two events at second 200 come out as a, then b, and the synced event at 50 is left out
    // although it is the oldest.
    EXPECT_EQ(ids(await(pendingOutbox(database))),
        (QStringList{s("early"), s("same-second-a"), s("same-second-b"), s("late")}));
    EXPECT_EQ(await(database.pendingOutboxCount()), 4);
    // Only the time is reversed, not the tie: after "late" at 300 the second place goes to
    // same-second-a, not to b. A plain reversal of the pending order would give b.
    EXPECT_EQ(
        ids(await(database.recentOutboxEvents(2))), (QStringList{s("late"), s("same-second-a")}));
    // With no argument the limit must be at least 5, and the synced event counts too, since this
    // list is not filtered by status.
    EXPECT_EQ(await(database.recentOutboxEvents()).size(), 5);
}

TEST_F(DatabaseQueriesTest, FailedTwiceThenRetriedKeepsItsCount)
{
    insertEvent("e1", 100);
    await(markFailed(database, s("e1")));
    await(markFailed(database, s("e1")));
    // Marking an unknown id must neither fail nor create a row; the size check below would
    // otherwise see two events.
    await(markFailed(database, s("not-there")));

    QList<OutboxEvent> events = await(database.recentOutboxEvents());
    // An assertion rather than an expectation, so the test stops before indexing into an empty
    // list.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].status, u"FAILED");
    EXPECT_EQ(events[0].retryCount, 2);

    // The return value is the number of events moved back to pending. The retry count stays at 2
    // through the move, and a second call finds no failed event and returns 0.
    EXPECT_EQ(await(database.retryFailedOutbox()), 1);
    events = await(pendingOutbox(database));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].retryCount, 2);
    EXPECT_EQ(await(database.retryFailedOutbox()), 0);

    await(markSynced(database, s("e1")));
    events = await(database.recentOutboxEvents());
    EXPECT_EQ(events[0].status, u"SYNCED");
    EXPECT_EQ(events[0].retryCount, 2);
}

TEST_F(DatabaseQueriesTest, CountsByStatusPutUnknownWordsLast)
{
    insertEvent("a", 1, "SYNCED");
    insertEvent("b", 2, "ON_HOLD");
    insertEvent("c", 3, "SYNCED");
    insertEvent("d", 4, "FAILED");
    // ON_HOLD is inserted before the failed event yet listed after it: the known statuses keep a
    // fixed order, zeros included, and other words follow them.
    const OutboxStatusCounts expected{
        {{s("PENDING"), 0}, {s("SYNCED"), 2}, {s("FAILED"), 1}, {s("ON_HOLD"), 1}}};
    EXPECT_EQ(await(database.outboxCountsByStatus()), expected);
}

TEST_F(DatabaseQueriesTest, LastSuccessfulSyncIsWhenTheNewestSyncedEventHappened)
{
    // A time one day back tells the event's own time apart from the current clock. The pending
    // event is 60 seconds newer than the last synced one and must not be picked.
    const qint64 yesterday = QDateTime::currentSecsSinceEpoch() - 86400;
    insertEvent("older", yesterday - 3600, "SYNCED");
    insertEvent("newest-synced", yesterday, "SYNCED");
    insertEvent("pending", yesterday + 60);
    EXPECT_EQ(await(database.lastSuccessfulSyncAt()), at(yesterday));
}

TEST_F(DatabaseQueriesTest, HeldSalesNewestFirstPerCashierOrAll)
{
    auto held = [&](const char *id, const char *cashier, qint64 createdAt) {
        insert(PartialHeldSale{.id = s(id),
            .label = s(id),
            .cashierId = s(cashier),
            .currencyCode = s("USD"),
            .totalMinor = 100,
            .payloadJson = s("{}"),
            .createdAt = at(createdAt)});
    };
    // Times 100, 300 and 200 make the newest-first order h2, h3, h1, which matches neither
    // insertion order nor id order.
    held("h1", "ann", 100);
    held("h2", "bob", 300);
    held("h3", "ann", 200);

    auto heldIds = [](const QList<HeldSale> &rows) {
        QStringList out;
        for (const HeldSale &h : rows)
            out << h.id;
        return out;
    };
    EXPECT_EQ(heldIds(await(database.listHeldSales())), (QStringList{s("h2"), s("h3"), s("h1")}));
    EXPECT_EQ(heldIds(await(database.listHeldSales(s("ann")))), (QStringList{s("h3"), s("h1")}));
    EXPECT_EQ(await(database.heldSalesCount()), 3);
    EXPECT_EQ(await(database.heldSalesCount(s("bob"))), 1);
    EXPECT_EQ(await(database.heldSalesCount(s("nobody"))), 0);
    EXPECT_EQ(await(database.heldSaleById(s("h3")))->cashierId, u"ann");
    // An id with no row gives an empty optional, not an error.
    EXPECT_EQ(await(database.heldSaleById(s("missing"))), std::nullopt);
}

TEST_F(DatabaseQueriesTest, ActiveDrawerSessionIsTheLastOpenedOfThisTerminal)
{
    auto session = [&](const char *id, const char *terminal, qint64 openedAt, const char *status) {
        insert(PartialDrawerSession{.id = s(id),
            .branchId = s("b1"),
            .terminalId = s(terminal),
            .cashierId = s("ann"),
            .openedAt = at(openedAt),
            .status = s(status)});
    };
    // Two open sessions on one terminal are accepted by the table, so the query has to choose:
    // second at 200 beats first at 100. The session at 300 is closed and the one at 400 belongs to
    // t2, so neither counts for t1.
    session("first", "t1", 100, "OPEN");
    session("second", "t1", 200, "OPEN");
    session("closed-later", "t1", 300, "CLOSED");
    session("other-terminal", "t2", 400, "OPEN");

    EXPECT_EQ(await(database.activeDrawerSession(s("t1")))->id, u"second");
    EXPECT_EQ(await(database.activeDrawerSession(s("t3"))), std::nullopt);
}

TEST_F(DatabaseQueriesTest, SalesByRecencyAndBySession)
{
    auto sale = [&](const char *id, qint64 completedAt, std::optional<QString> session) {
        insert(PartialSale{.id = s(id),
            .branchId = s("b1"),
            .terminalId = s("t1"),
            .cashierId = s("ann"),
            .currencyCode = s("USD"),
            .totalMinor = 1000,
            .drawerSessionId = session,
            .completedAt = at(completedAt)});
    };
    // The status is left unset in these rows, so the COMPLETED read back below is the default.
    sale("s1", 100, s("d1"));
    sale("s2", 300, std::nullopt);
    sale("s3", 200, s("d1"));

    // With a limit of 2 the times 300 and 200 are kept, s2 then s3, and s1 at 100 drops out. Sales
    // without a drawer session still belong in this list.
    const QList<Sale> recent = await(database.recentSales(2));
    ASSERT_EQ(recent.size(), 2);
    EXPECT_EQ(recent[0].id, u"s2");
    EXPECT_EQ(recent[1].id, u"s3");
    EXPECT_EQ(recent[0].status, u"COMPLETED");
    EXPECT_EQ(await(database.salesForDrawerSession(s("d1"))).size(), 2);
    EXPECT_EQ(await(database.saleById(s("s2")))->drawerSessionId, std::nullopt);
}

TEST_F(DatabaseQueriesTest, DateTimesAreStoredAsWholeSeconds)
{
    // The .789 part shows that the fraction is cut off and not rounded: 1700000000789 ms must read
    // back as second 1700000000, while rounding would give 1700000001.
    const QDateTime withFraction = QDateTime::fromMSecsSinceEpoch(1700000000789, Qt::UTC);
    insertEvent("e1", 0);
    await(database.run([withFraction](SQLite::Database &db) {
        // Only the field set in the partial row is written. The event keeps its other columns, so
        // it stays pending and the read below still finds it.
        updateRows(db, PartialOutboxEvent{.occurredAt = withFraction}, "client_event_id = ?",
            QStringLiteral("e1"));
    }));
    const QDateTime read = await(pendingOutbox(database)).at(0).occurredAt;
    EXPECT_EQ(read, at(1700000000));
    EXPECT_EQ(read.toMSecsSinceEpoch(), 1700000000000);

    // A local-time value is stored as the same instant.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(1700000123, Qt::LocalTime);
    await(database.run([local](SQLite::Database &db) {
        updateRows(db, PartialOutboxEvent{.occurredAt = local}, "client_event_id = ?",
            QStringLiteral("e1"));
    }));
    // QDateTime equality compares instants, so this holds even if the value read back is in UTC
    // and the original in local time.
    EXPECT_EQ(await(pendingOutbox(database)).at(0).occurredAt, local);
}

TEST_F(DatabaseQueriesTest, ConstraintsRejectBadRows)
{
    auto stock = [](const char *branch) {
        return PartialInventoryStock{.productId = s("p1"), .branchId = s(branch), .quantity = 5};
    };
    // The same product in two branches is allowed; repeating the pair p1 and b1 is what breaks
    // uniqueness. These rows go in before product p1 exists, so the test relies on stock not
    // requiring its product.
    insert(stock("b1"));
    insert(stock("b2"));
    // settle hands a failure back as an outcome to inspect, which is how these tests read the
    // error text.
    const Outcome<void> duplicate
        = settle(database.run([row = stock("b1")](SQLite::Database &db) { insertRow(db, row); }));
    EXPECT_NE(errorText(duplicate.error).find("UNIQUE constraint failed"), std::string::npos)
        << errorText(duplicate.error);

    insert(PartialProduct{.id = s("p1"),
        .sku = s("SKU"),
        .description = s("Soap"),
        .priceMinor = 150,
        .costBaseMinor = 90});
    // requiresSerial was not given, so this checks that it defaults to false.
    EXPECT_FALSE(await(allProducts(database)).at(0).requiresSerial);

    const Outcome<void> notABoolean = settle(database.run([](SQLite::Database &db) {
        // The value 2 for is_base is neither 0 nor 1, so the table's own CHECK must refuse it,
        // whatever the C++ types would allow.
        db.exec("INSERT INTO currencies (code, name, is_base) VALUES ('ZWG', 'ZiG', 2)");
    }));
    EXPECT_NE(errorText(notABoolean.error).find("CHECK constraint failed"), std::string::npos);
}

TEST_F(DatabaseQueriesTest, MissingRequiredColumnIsRefusedBeforeSqlite)
{
    const Outcome<void> outcome = settle(database.run([](SQLite::Database &db) {
        insertRow(db,
            PartialProduct{.id = s("p1"), .sku = s("SKU"), .priceMinor = 1, .costBaseMinor = 1});
    }));
    // The text names table and column and is not SQLite's "NOT NULL constraint failed", which
    // shows that the row writer stopped the insert before running it.
    EXPECT_EQ(errorText(outcome.error), "Missing required column products.description");
    EXPECT_EQ(count("products"), 0);
}

TEST_F(DatabaseQueriesTest, FailingTransactionLeavesNothingBehind)
{
    insertEvent("existing", 1);
    const Outcome<void> outcome = settle(database.transaction([](SQLite::Database &db) {
        // The first two statements succeed on purpose, so there is an insert and an update to undo
        // when the third one reuses the id "existing".
        insertRow(db,
            PartialEmployee{
                .id = s("e1"), .fullName = s("Ann"), .role = s("CASHIER"), .pinHash = s("$2b$")});
        db.exec("UPDATE outbox_events SET status = 'SYNCED'");
        insertRow(db,
            PartialOutboxEvent{.clientEventId = s("existing"),
                .type = s("X"),
                .payloadJson = s("{}"),
                .occurredAt = at(2)});
    }));
    EXPECT_NE(errorText(outcome.error).find("UNIQUE constraint failed: outbox_events"),
        std::string::npos);
    EXPECT_EQ(count("employees"), 0);
    // One pending event proves that the update to SYNCED was undone as well, and that the
    // duplicate was not added.
    EXPECT_EQ(await(database.pendingOutboxCount()), 1);
}

class ClearLocalDataTest : public DatabaseQueriesTest
{
protected:
    // Puts exactly one row in each table listed in Tables::all. A table added to that list needs a
    // row here too, or the tests that count one row per table fail.
    void fillEveryTable()
    {
        await(database.run([](SQLite::Database &db) {
            insertRow(db,
                PartialProduct{.id = s("p"),
                    .sku = s("k"),
                    .description = s("d"),
                    .priceMinor = 1,
                    .costBaseMinor = 1});
            insertRow(db, PartialInventoryStock{.productId = s("p"), .branchId = s("b")});
            insertRow(db,
                PartialEmployee{
                    .id = s("e"), .fullName = s("n"), .role = s("CASHIER"), .pinHash = s("h")});
            insertRow(db, PartialCurrency{.code = s("USD"), .name = s("Dollar")});
            insertRow(db,
                PartialSale{.id = s("s"),
                    .branchId = s("b"),
                    .terminalId = s("t"),
                    .cashierId = s("e"),
                    .currencyCode = s("USD"),
                    .totalMinor = 1,
                    .completedAt = at(1)});
            insertRow(db,
                PartialSaleLine{.id = s("l"),
                    .saleId = s("s"),
                    .productId = s("p"),
                    .quantity = 1,
                    .unitPriceMinor = 1,
                    .unitCostBaseMinor = 1});
            insertRow(db,
                PartialDrawerSession{.id = s("d"),
                    .branchId = s("b"),
                    .terminalId = s("t"),
                    .cashierId = s("e"),
                    .openedAt = at(1)});
            insertRow(db,
                PartialHeldSale{.id = s("h"),
                    .label = s("l"),
                    .cashierId = s("e"),
                    .currencyCode = s("USD"),
                    .totalMinor = 1,
                    .payloadJson = s("{}"),
                    .createdAt = at(1)});
            insertRow(db,
                PartialOutboxEvent{.clientEventId = s("o"),
                    .type = s("X"),
                    .payloadJson = s("{}"),
                    .occurredAt = at(1)});
            // sync_cursor gets a row made entirely of column defaults, so this works only while
            // its columns can all do without a given value.
            db.exec("INSERT INTO sync_cursor DEFAULT VALUES");
            insertRow(db,
                PartialRefund{.returnId = s("r"),
                    .position = 0,
                    .saleId = s("s"),
                    .method = s("CASH"),
                    .currencyCode = s("USD"),
                    .amountMinor = 1,
                    .amountBaseMinor = 1,
                    .returnedAt = at(1)});
            insertRow(db,
                PartialDrawerOpening{.id = s("o"),
                    .terminalId = s("t"),
                    .cashierId = s("e"),
                    .approverId = s("e"),
                    .reason = s("r"),
                    .openedAt = at(1)});
        }));
    }

    // Sums over Tables::all, so a table missing from that list is not noticed by the tests that
    // use this total.
    qint64 totalRows()
    {
        qint64 total = 0;
        for (const TableDef *table : Tables::all)
            total += count(table->name);
        return total;
    }
};

TEST_F(ClearLocalDataTest, EmptiesEveryTableIncludingUnsentEvents)
{
    fillEveryTable();
    // Checking for one row in each table first keeps the final zero meaningful: a table that was
    // never filled would pass without being cleared.
    for (const TableDef *table : Tables::all)
        ASSERT_EQ(count(table->name), 1) << table->name;
    await(database.clearLocalData());
    EXPECT_EQ(totalRows(), 0);
}

TEST_F(ClearLocalDataTest, EmptiesNothingWhenOneDeleteFails)
{
    fillEveryTable();
    // currencies are emptied last, so every earlier delete has to be rolled back.
    await(database.run([](SQLite::Database &db) {
        // RAISE(ABORT) undoes only the failing DELETE and leaves an open transaction standing, so
        // the earlier deletes come back only if clearLocalData rolls back. The trigger fires per
        // deleted row, so currencies must hold one.
        db.exec("CREATE TRIGGER keep_currencies BEFORE DELETE ON currencies "
                "BEGIN SELECT RAISE(ABORT, 'currencies are locked'); END");
    }));
    const Outcome<void> outcome = settle(database.clearLocalData());
    EXPECT_EQ(errorText(outcome.error), "currencies are locked");
    // With one row per table, the total equals the number of tables exactly when no delete
    // survived.
    EXPECT_EQ(totalRows(), qint64(std::size(Tables::all)));
}

TEST(RowRecordTest, JsonAndDebugForms)
{
    const DrawerSession row{.id = s("d1"),
        .branchId = s("b1"),
        .terminalId = s("t1"),
        .cashierId = s("e1"),
        .openingMinor = 5000,
        .closingMinor = std::nullopt,
        .openedAt = at(1700000000),
        .closedAt = std::nullopt,
        .status = s("OPEN")};
    // JSON keeps the field order, writes unset optionals as null instead of dropping them, and
    // gives times in milliseconds: second 1700000000 becomes 1700000000000.
    EXPECT_EQ(row.toJson().dump(),
        R"({"id":"d1","branchId":"b1","terminalId":"t1","cashierId":"e1","openingMinor":5000,)"
        R"("closingMinor":null,"openedAt":1700000000000,"closedAt":null,"status":"OPEN"})");
    // The debug form shows the same instant as ISO text in UTC with milliseconds, and strings
    // without quotes, so it is for reading and not for parsing.
    EXPECT_EQ(row.toDebugString(),
        u"DrawerSession(id: d1, branchId: b1, terminalId: t1, cashierId: e1, "
        u"openingMinor: 5000, closingMinor: null, openedAt: 2023-11-14T22:13:20.000Z, "
        u"closedAt: null, status: OPEN)");
    // Changing one optional from null to 5000 must be enough to make two rows unequal.
    DrawerSession closed = row;
    closed.closingMinor = 5000;
    EXPECT_NE(closed, row);
}

} // namespace
