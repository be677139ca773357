// The sync queue screen's figures and actions: headline, colours and bar from the counts,
// chips that count the whole outbox while rows show the newest 50, readable event types,
// relative times, and the notices of "Sync now" and "Retry".

#include "canned_http_server.h"
#include "screen_driver.h"
#include "screens/sync_queue_controller.h"
#include "terminal_fixture.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// The expected values in the tables are plain C strings, so they are turned into QString here
// before being compared with what the controller returns.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class SyncQueueTest : public testing::Test
{
protected:
    // The members below are already built when this body runs, so the screen has its queue before
    // a test triggers a notice.
    SyncQueueTest() { screen.setNotices(&notices); }

    // `count` events of one status, `type` each, a minute apart from `firstAt`.
    void addEvents(int count, const char *status, const char *type = "SALE_COMPLETED",
        qint64 firstAt = 1'700'000'000)
    {
        // The lambda copies its captures and the call is awaited, so the rows are in place when
        // this returns. Ids join status, index and start time, as in FAILED-1-1800000000, so two
        // calls with the same status and start would repeat ids. A count of 0 inserts nothing.
        await(terminal.database.run([=](SQLite::Database &db) {
            for (int i = 0; i < count; ++i) {
                insertRow(db,
                    PartialOutboxEvent{
                        .clientEventId = u"%1-%2-%3"_s.arg(s(status)).arg(i).arg(firstAt),
                        .type = s(type),
                        .payloadJson = u"{}"_s,
                        .occurredAt = QDateTime::fromSecsSinceEpoch(firstAt + 60 * i),
                        .status = s(status)});
            }
        }));
    }

    // A till opened by a cashier: an event the back office accepts.
    void openTill()
    {
        // The sync tests count on this leaving exactly one event in the outbox: one synced after
        // an acknowledged run, one pending after a failed one.
        await(terminal.repository.openDrawerSession(
            {.branchId = u"b1"_s, .cashierId = u"amy"_s, .terminalId = u"t1"_s}));
    }

    // Declaration order matters: the terminal takes its address from the server and the screen
    // takes the terminal's state. Destruction runs the other way, so the screen goes first.
    CannedHttpServer server;
    UiTerminal terminal{server.url(u"/api"_s), enrolledCredentials()};
    NoticeQueue notices;
    SyncQueueController screen{terminal.state};
};

TEST_F(SyncQueueTest, TheRailFollowsTheCounts)
{
    struct Case {
        int pending, synced, failed;
        const char *headline, *tone, *icon, *delivered;
        double progress;
        bool retryShown;
    };
    // A failure outranks pending events: 2 pending with 1 failed reads "1 event failed". Progress
    // is synced over the whole outbox, 8 / (2 + 8 + 1) in the second case, and an empty outbox
    // counts as full (1.0) instead of dividing by zero.
    const Case cases[] = {
        {0, 0, 0, "All events synced", "good", "cloud-check", "0 of 0 events delivered", 1.0,
            false},
        {2, 8, 1, "1 event failed", "error", "cloud-sync", "8 of 11 events delivered", 8.0 / 11,
            true},
        {1, 0, 0, "1 event pending", "attention", "cloud-sync", "0 of 1 events delivered", 0.0,
            false},
        {3, 1, 0, "3 events pending", "attention", "cloud-sync", "1 of 4 events delivered", 0.25,
            false},
        {0, 0, 3, "3 events failed", "error", "cloud-sync", "0 of 3 events delivered", 0.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.headline);
        // The cases share one database and reuse the same ids and start time, so rows left from
        // the case before would clash or add to the counts.
        await(terminal.database.run(
            [](SQLite::Database &db) { db.exec("DELETE FROM outbox_events"); }));
        addEvents(c.pending, "PENDING");
        addEvents(c.synced, "SYNCED");
        addEvents(c.failed, "FAILED");
        await(screen.load());
        EXPECT_FALSE(screen.loading());
        EXPECT_EQ(screen.headline(), s(c.headline));
        EXPECT_EQ(screen.tone(), s(c.tone));
        EXPECT_EQ(screen.statusIcon(), s(c.icon));
        EXPECT_EQ(screen.deliveredText(), s(c.delivered));
        EXPECT_DOUBLE_EQ(screen.progress(), c.progress);
        EXPECT_EQ(screen.failedCount() > 0, c.retryShown);
    }
    // This reads what the last case left behind, so the case with 3 failed events has to stay last
    // in the table.
    EXPECT_EQ(screen.retryText(), u"Retry 3 failed"_s);
}

TEST_F(SyncQueueTest, ChipsCountTheWholeOutboxWhileRowsShowTheNewestFifty)
{
    // These end 119 minutes after 1'700'000'000, long before the two failed events below, so the
    // failed ones are the newest and take 2 of the 50 rows.
    addEvents(120, "SYNCED");
    addEvents(2, "FAILED", "CASH_DRAWER_OPENED", 1'800'000'000);
    await(screen.load());

    QStringList labels;
    for (const QVariant &chip : screen.chips())
        labels.append(chip.toMap().value(u"label"_s).toString());
    EXPECT_EQ(labels,
        (QStringList{u"All · 122"_s, u"Pending · 0"_s, u"Synced · 120"_s, u"Failed · 2"_s}));

    EXPECT_EQ(screen.rows().size(), 50);
    // The filter narrows the 50 rows already chosen: 50 less the 2 failed ones is 48, although 120
    // synced events exist.
    screen.setFilter(u"SYNCED"_s);
    EXPECT_EQ(screen.rows().size(), 48);
    screen.setFilter(u"FAILED"_s);
    // This has to stop the test on a wrong size, because first() on an empty list is not allowed.
    ASSERT_EQ(screen.rows().size(), 2);
    const QVariantMap newest = screen.rows().first().toMap();
    EXPECT_EQ(newest.value(u"title"_s), u"Cash Drawer Opened"_s);
    EXPECT_EQ(newest.value(u"icon"_s), u"savings"_s);
    EXPECT_EQ(newest.value(u"tone"_s), u"error"_s);
    // The id's first 8 characters, then the local time (Harare, UTC+2) of 1'800'000'060.
    EXPECT_EQ(newest.value(u"subtitle"_s), u"FAILED-1…  ·  2027-01-15 10:01"_s);

    screen.setFilter(u"PENDING"_s);
    EXPECT_TRUE(screen.rows().isEmpty());
    EXPECT_EQ(screen.emptyText(), u"No pending events."_s);
    // An unknown filter is ignored and the one set before it stays.
    screen.setFilter(u"NONSENSE"_s);
    EXPECT_EQ(screen.filter(), u"PENDING"_s);
    // The empty text follows the filter alone: it is worded for ALL here even though there are
    // rows to show.
    screen.setFilter(u"ALL"_s);
    EXPECT_EQ(screen.emptyText(), u"No outbox events on this terminal yet."_s);
}

TEST_F(SyncQueueTest, EventTypesReadAsWordsWithTheirIcon)
{
    // Underscores become spaces and the words are capitalised. The last case shows that icons go
    // by the exact type: SALE_COMPLETED_V2 gets the inbox icon, not the one for SALE_COMPLETED.
    const std::pair<const char *, std::pair<const char *, const char *>> cases[] = {
        {"SALE_COMPLETED", {"Sale Completed", "point-of-sale"}},
        {"SALE_RETURNED", {"Sale Returned", "return"}},
        {"CASH_DRAWER_CLOSED", {"Cash Drawer Closed", "savings"}},
        {"SALE_COMPLETED_V2", {"Sale Completed V2", "inbox"}},
    };
    for (const auto &[type, expected] : cases) {
        EXPECT_EQ(SyncQueueController::readableType(s(type)), s(expected.first));
        EXPECT_EQ(SyncQueueController::iconForType(s(type)), s(expected.second));
    }
}

TEST_F(SyncQueueTest, RelativeTimesRoundDownToWholeUnits)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // A negative age is a time ahead of now, as when clocks disagree, and still reads "just now".
    // Units are cut, not rounded: 47 hours is 1 day, 49 hours is 2.
    const std::pair<qint64, const char *> cases[] = {
        {59, "just now"},
        {-600, "just now"},
        {12 * 60, "12 min ago"},
        {61 * 60, "1 hr ago"},
        {47 * 3600, "1 day ago"},
        {49 * 3600, "2 days ago"},
    };
    for (const auto &[secondsAgo, expected] : cases)
        EXPECT_EQ(SyncQueueController::relativeTime(now.addSecs(-secondsAgo), now), s(expected));
    EXPECT_EQ(SyncQueueController::relativeTime(std::nullopt, now), u"no successful sync yet"_s);
    // The screen has not been loaded or synced in this test, so this is its starting text.
    EXPECT_EQ(screen.lastSyncText(), u"Never"_s);
}

TEST_F(SyncQueueTest, SyncNowDeliversReloadsAndTellsTheShell)
{
    openTill();
    // The reply has to acknowledge the event by its own id, so the id is read before the reply is
    // set up.
    const QString id = await(terminal.database.recentOutboxEvents()).first().clientEventId;
    server.setReply({.body
        = u"{\"acks\":[{\"clientEventId\":\"%1\",\"status\":\"APPLIED\"}]}"_s.arg(id).toUtf8()});
    await(screen.load());
    // The spy starts after load(), so it counts only what syncNow() emits.
    QSignalSpy outboxChanged(&screen, &SyncQueueController::outboxChanged);

    await(screen.syncNow());
    // No load() is called in between: syncNow() itself refreshes the counts.
    EXPECT_EQ(screen.syncedCount(), 1);
    EXPECT_EQ(screen.headline(), u"All events synced"_s);
    EXPECT_EQ(takeNotices(notices), QStringList{u"Synced 1 event(s)."_s});
    EXPECT_EQ(outboxChanged.size(), 1);
    EXPECT_FALSE(screen.busy());

    // Nothing is left to deliver, so the second run gives the other notice. The first notice was
    // already taken, so only the new one is listed.
    await(screen.syncNow());
    EXPECT_EQ(takeNotices(notices), QStringList{u"Queue is up to date."_s});
}

TEST_F(SyncQueueTest, ADrainThatCouldNotReachTheHubSaysWhatStillWaits)
{
    openTill();
    server.setReply({.status = 500, .body = "{}"});
    await(screen.syncNow());
    // The event is still pending after the 500 reply, and the count is fresh although this test
    // never calls load().
    EXPECT_EQ(screen.pendingCount(), 1);
    const QStringList shown = takeNotices(notices);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), u"1 still pending."_s);
}

TEST_F(SyncQueueTest, RetryPutsFailedEventsBackInTheQueue)
{
    addEvents(2, "FAILED");
    await(screen.load());
    QSignalSpy outboxChanged(&screen, &SyncQueueController::outboxChanged);

    await(screen.retryFailedNow());
    EXPECT_EQ(screen.failedCount(), 0);
    EXPECT_EQ(screen.pendingCount(), 2);
    EXPECT_EQ(screen.headline(), u"2 events pending"_s);
    // With nothing failed, a retry still posts its notice, with a 0, and still emits
    // outboxChanged, hence the two signals below.
    await(screen.retryFailedNow());
    EXPECT_EQ(takeNotices(notices),
        (QStringList{u"Requeued 2 failed event(s) for retry."_s,
            u"Requeued 0 failed event(s) for retry."_s}));
    EXPECT_EQ(outboxChanged.size(), 2);
}

} // namespace
