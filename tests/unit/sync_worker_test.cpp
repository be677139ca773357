// The outbox sync worker over real HTTP: against a loopback server with crafted replies, and
// against the sandbox back office with injected faults.

#include "canned_http_server.h"
#include "data/api_client.h"
#include "data/database.h"
#include "data/outbox_batch.h"
#include "data/row_writer.h"
#include "data/session.h"
#include "data/sync_worker.h"
#include "database_reads.h"
#include "endless_http_server.h"
#include "sandbox_process.h"
#include "settle.h"
#include "terminal.h"
#include "warning_capture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

using namespace std::chrono_literals;

void PrintTo(const SyncDrainResult &r, std::ostream *out)
{
    *out << "{synced " << r.synced << ", pending " << r.pending << ", failed " << r.failed
         << ", message " << (r.message ? '"' + r.message->toStdString() + '"' : "none") << "}";
}

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

const QString unreachable = s("Could not reach server — sales will retry automatically");
const QString unreadable
    = s("The server's reply could not be read — sales will retry automatically");
const QString rejected = s("Some sales could not sync — check API logs");
const QString serverError = s("The server encountered an error. Please try again in a moment.");

// Runs the event loop until `done` holds; false when it never did.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 5s)
{
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

// A database file, a terminal session and a worker whose client talks to `apiUrl`.
class SyncRig : public testing::Test
{
protected:
    void connectTo(const QUrl &apiUrl, ApiClientLimits limits = {})
    {
        client = std::make_shared<ApiClient>(session, apiUrl, QString(), limits);
        worker = std::make_unique<SyncWorker>(sharedDatabase, client);
    }

    void insertEvent(const QString &id, const QString &payload, qint64 occurredAt = 1709622489,
        const char *type = "CASH_DRAWER_OPENED")
    {
        insertEvents({PartialOutboxEvent{.clientEventId = id,
            .type = s(type),
            .payloadJson = payload,
            .occurredAt = QDateTime::fromSecsSinceEpoch(occurredAt, Qt::UTC)}});
    }

    // One transaction for all, so that long runs of events are quick to write.
    void insertEvents(std::vector<PartialOutboxEvent> events)
    {
        await(database.transaction([events = std::move(events)](SQLite::Database &db) {
            for (const PartialOutboxEvent &row : events)
                insertRow(db, row);
        }));
    }

    // "id STATUS retries" per row, oldest first.
    QStringList rows()
    {
        return await(database.run([](SQLite::Database &db) {
            QStringList out;
            SQLite::Statement st(db,
                "SELECT client_event_id, status, retry_count "
                "FROM outbox_events ORDER BY occurred_at, rowid");
            while (st.executeStep())
                out << QStringLiteral("%1 %2 %3")
                           .arg(QString::fromStdString(st.getColumn(0).getString()),
                               QString::fromStdString(st.getColumn(1).getString()))
                           .arg(st.getColumn(2).getInt64());
            return out;
        }));
    }

    // Drains and checks that the running flag came down again, whatever happened.
    SyncDrainResult drain()
    {
        const SyncDrainResult result = await(worker->drain());
        EXPECT_FALSE(worker->running());
        return result;
    }

    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> sharedDatabase
        = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("orvane_pos.sqlite")));
    AppDatabase &database = *sharedDatabase;
    TerminalSession session{std::make_unique<MemorySecureStore>()};
    std::shared_ptr<ApiClient> client;
    std::unique_ptr<SyncWorker> worker;
};

// Crafted replies from a loopback server that records what was sent.
class SyncWorkerCanned : public SyncRig
{
protected:
    void SetUp() override { connectTo(server.url(s("/api"))); }

    void answer(int status, const char *body, std::chrono::milliseconds delay = 0ms)
    {
        server.setReply({status, body, delay});
    }

    // Three pending events, e1 to e3, oldest first.
    void seedThree()
    {
        await(database.run([](SQLite::Database &db) { db.exec("DELETE FROM outbox_events"); }));
        for (int i = 1; i <= 3; ++i)
            insertEvent(QStringLiteral("e%1").arg(i), s(R"({"terminalId":"t-1"})"), 1000 + i);
    }

    CannedHttpServer server;
};

TEST_F(SyncWorkerCanned, SendsOneEnvelopePerPendingRowOldestFirstInOneRequest)
{
    insertEvent(s("late"), s(R"({"terminalId":"t-1","branchId":"b-1","sessionId":"s-2"})"),
        1709622489 + 60, "CASH_DRAWER_CLOSED");
    insertEvent(s("early"), s(R"({"sessionId":"s-1","terminalId":"t-1","openingMinor":"1000"})"));
    insertEvent(s("done"), s("{}"));
    await(markSynced(database, s("done")));
    answer(200, R"({"acks":[]})");

    // Acknowledged by nobody: everything stays PENDING and nothing is worth saying.
    EXPECT_EQ(drain(), (SyncDrainResult{0, 2, 0, std::nullopt}));

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].path, "/api/sync/outbox");
    EXPECT_EQ(server.requests()[0].body,
        R"({"events":[)"
        R"({"clientEventId":"early","type":"CASH_DRAWER_OPENED",)"
        R"("occurredAt":"2024-03-05T07:08:09.000Z","terminalId":"t-1","branchId":null,)"
        R"("payload":{"sessionId":"s-1","terminalId":"t-1","openingMinor":"1000"}},)"
        R"({"clientEventId":"late","type":"CASH_DRAWER_CLOSED",)"
        R"("occurredAt":"2024-03-05T07:09:09.000Z","terminalId":"t-1","branchId":"b-1",)"
        R"("payload":{"terminalId":"t-1","branchId":"b-1","sessionId":"s-2"}}]})");
    EXPECT_EQ(rows(), (QStringList{s("early PENDING 0"), s("done SYNCED 0"), s("late PENDING 0")}));
}

// Nothing pending still goes out, as an empty upload: the handshake that tells whether the back
// office answers. A refusal is an answer, but no handshake.
TEST_F(SyncWorkerCanned, NothingPendingStillShakesHands)
{
    answer(500, R"({"message":"down"})");
    drain();
    EXPECT_TRUE(worker->lastAnswerAt());
    EXPECT_FALSE(worker->lastHandshakeAt());
    EXPECT_FALSE(worker->unanswered());

    answer(200, R"({"acks":[]})");
    EXPECT_EQ(drain(), (SyncDrainResult{}));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].body, R"({"events":[]})");
    EXPECT_TRUE(worker->lastHandshakeAt());
}

TEST_F(SyncWorkerCanned, EachReplyIsMarkedAndWordedByItsAcknowledgements)
{
    struct Case {
        const char *name;
        int status;
        const char *body;
        SyncDrainResult result;
        QStringList rows;
    };
    const Case cases[] = {
        {"acks are counted even for unknown ids", 200,
            R"({"acks":[{"clientEventId":"e2","status":"DUPLICATE"},)"
            R"({"clientEventId":"ghost","status":"REJECTED","reason":"?"}]})",
            {1, 2, 1, rejected}, {s("e1 PENDING 0"), s("e2 SYNCED 0"), s("e3 PENDING 0")}},
        {"a malformed ack keeps the marks read before it", 200,
            R"({"acks":[{"clientEventId":"e1","status":"APPLIED"},)"
            R"({"clientEventId":"e2","status":"REJECTED"},{"clientEventId":"e3"},)"
            R"({"clientEventId":"e3","status":"APPLIED"}]})",
            {1, 1, 0, unreadable}, {s("e1 SYNCED 0"), s("e2 FAILED 1"), s("e3 PENDING 0")}},
        {"an id that is not text", 200,
            R"({"acks":[{"clientEventId":"e1","status":"APPLIED"},)"
            R"({"clientEventId":3,"status":"APPLIED"}]})",
            {1, 2, 0, unreadable}, {s("e1 SYNCED 0"), s("e2 PENDING 0"), s("e3 PENDING 0")}},
        {"an ack that is not an object", 200, R"({"acks":["e1"]})", {0, 3, 0, unreadable},
            {s("e1 PENDING 0"), s("e2 PENDING 0"), s("e3 PENDING 0")}},
        {"acks that are not a list", 200, R"({"acks":{}})", {0, 3, 0, unreadable}, {}},
        {"no acks", 200, R"({"applied":3})", {0, 3, 0, unreadable}, {}},
        {"not an object", 200, R"([])", {0, 3, 0, unreadable}, {}},
        {"not JSON", 200, "<html>gateway</html>", {0, 3, 0, unreadable}, {}},
        {"a server error", 500, R"({"message":"boom"})", {0, 3, 0, serverError}, {}},
        {"a refusal with the server's own words", 400, R"({"message":["events must be an array"]})",
            {0, 3, 0, s("events must be an array")}, {}},
        {"a refusal without words", 400, "",
            {0, 3, 0, s("The server rejected the sync request. Update the POS app and try again.")},
            {}},
    };
    const QStringList untouched{s("e1 PENDING 0"), s("e2 PENDING 0"), s("e3 PENDING 0")};
    for (const Case &c : cases) {
        seedThree();
        answer(c.status, c.body);
        EXPECT_EQ(drain(), c.result) << c.name;
        EXPECT_EQ(rows(), c.rows.isEmpty() ? untouched : c.rows) << c.name;
    }
}

TEST_F(SyncWorkerCanned, TheMarksOfOneReplyAreCommittedTogetherOrNotAtAll)
{
    seedThree();
    // The third mark fails inside the database: the first two must not stay behind.
    await(database.run([](SQLite::Database &db) {
        db.exec("CREATE TRIGGER refuse_e3 BEFORE UPDATE ON outbox_events "
                "WHEN NEW.client_event_id = 'e3' BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
    }));
    answer(200,
        R"({"acks":[{"clientEventId":"e1","status":"APPLIED"},)"
        R"({"clientEventId":"e2","status":"REJECTED"},)"
        R"({"clientEventId":"e3","status":"APPLIED"}]})");

    EXPECT_EQ(drain(),
        (SyncDrainResult{0, 3, 0,
            s("The terminal's database failed during sync — it will try again automatically")}));
    EXPECT_EQ(rows(), (QStringList{s("e1 PENDING 0"), s("e2 PENDING 0"), s("e3 PENDING 0")}));
}

TEST_F(SyncWorkerCanned, AnUnreadableRowIsSetAsideAndTheOthersAreSent)
{
    insertEvent(s("good"), s(R"({"terminalId":"t-1"})"), 1);
    insertEvent(s("broken"), s(R"({"terminalId":)"), 2);
    insertEvent(s("list"), s("[1,2]"), 3);
    answer(200, R"({"acks":[{"clientEventId":"good","status":"APPLIED"}]})");

    EXPECT_EQ(drain(),
        (SyncDrainResult{
            1, 0, 2, s("2 events could not be read and were set aside — see the sync queue")}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(server.requests()[0].body.contains("broken"));
    EXPECT_FALSE(server.requests()[0].body.contains("list"));
    EXPECT_EQ(rows(), (QStringList{s("good SYNCED 0"), s("broken FAILED 1"), s("list FAILED 1")}));

    // The queue moves on: later events go out, the set-aside ones stay out.
    insertEvent(s("next"), s(R"({"terminalId":"t-1"})"), 4);
    answer(200, R"({"acks":[{"clientEventId":"next","status":"APPLIED"}]})");
    EXPECT_EQ(drain(), (SyncDrainResult{1, 0, 0, std::nullopt}));
    EXPECT_FALSE(server.requests().last().body.contains("broken"));
}

TEST_F(SyncWorkerCanned, TheGravestProblemNamesTheDrain)
{
    const QString oneSetAside
        = s("An event could not be read and was set aside — see the sync queue");
    struct Case {
        const char *name;
        QStringList payloads;
        int status;
        const char *body;
        SyncDrainResult result;
    };
    const Case cases[] = {
        {"only an unreadable row: nothing is sent", {s("nope")}, 200, "", {0, 0, 1, oneSetAside}},
        {"unreadable and rejected", {s("nope"), s("{}")}, 200,
            R"({"acks":[{"clientEventId":"r2","status":"REJECTED"}]})", {0, 0, 2, oneSetAside}},
        {"an unreadable row and an unreadable reply", {s("nope"), s("{}")}, 200, "{}",
            {0, 1, 0, unreadable}},
    };
    for (const Case &c : cases) {
        await(database.run([](SQLite::Database &db) { db.exec("DELETE FROM outbox_events"); }));
        for (int i = 0; i < c.payloads.size(); ++i)
            insertEvent(QStringLiteral("r%1").arg(i + 1), c.payloads[i], i);
        const qsizetype sentBefore = server.requests().size();
        answer(c.status, c.body);
        EXPECT_EQ(drain(), c.result) << c.name;
        EXPECT_EQ(server.requests().size() - sentBefore, c.payloads.size() > 1 ? 1 : 0) << c.name;
    }
}

// A deep outbox goes in several uploads, in outbox order, each bounded in events and in bytes and
// shaped as a single upload is. Rows no ack mentions are not sent again within the drain.
TEST_F(SyncWorkerCanned, ADeepOutboxGoesInOrderedBatchesWithinTheBounds)
{
    const int bulky = int(kBatchBytes / 3);
    struct Case {
        const char *name;
        std::vector<int> paddings; // bytes added to each event's payload, oldest first
        std::vector<int> batchSizes;
    };
    const Case cases[] = {
        {"bounded by count", std::vector<int>(2 * kBatchEvents + 1, 0),
            {int(kBatchEvents), int(kBatchEvents), 1}},
        {"bounded by bytes", std::vector<int>(5, bulky), {2, 2, 1}},
        {"an event larger than a batch goes alone", {0, int(kBatchBytes), 0}, {1, 1, 1}},
    };
    answer(200, R"({"acks":[]})");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(database.run([](SQLite::Database &db) { db.exec("DELETE FROM outbox_events"); }));
        std::vector<PartialOutboxEvent> events;
        QStringList ids;
        for (std::size_t i = 0; i < c.paddings.size(); ++i) {
            ids << QStringLiteral("e%1").arg(i);
            const Json payload{{"terminalId", "t-1"}, {"note", std::string(c.paddings[i], 'x')}};
            // Seven events a second, so that batches end mid-second: those of one second go in
            // the order they were written.
            events.push_back({.clientEventId = ids.last(),
                .type = s("CASH_DRAWER_OPENED"),
                .payloadJson = QString::fromStdString(payload.dump()),
                .occurredAt = QDateTime::fromSecsSinceEpoch(1000 + qint64(i) / 7, Qt::UTC)});
        }
        insertEvents(std::move(events));
        const qsizetype before = server.requests().size();

        EXPECT_EQ(drain(), (SyncDrainResult{0, qint64(ids.size()), 0, std::nullopt}));

        std::vector<int> batchSizes;
        QStringList sent;
        for (const auto &request : server.requests().mid(before)) {
            const Json body = Json::parse(request.body.toStdString());
            ASSERT_EQ(body.size(), 1u);
            const Json &envelopes = body.at("events");
            batchSizes.push_back(int(envelopes.size()));
            EXPECT_TRUE(envelopes.size() == 1 || std::size_t(request.body.size()) <= kBatchBytes)
                << request.body.size() << " bytes";
            for (const Json &envelope : envelopes) {
                EXPECT_EQ(envelope.size(), 6u);
                sent << QString::fromStdString(envelope.at("clientEventId").get<std::string>());
            }
        }
        EXPECT_EQ(batchSizes, c.batchSizes);
        EXPECT_EQ(sent, ids);
    }
}

// The drain asked for during another answers at once and runs once the first has ended, so what
// was written meanwhile goes without waiting for the next round.
TEST_F(SyncWorkerCanned, ADrainDuringADrainAnswersAtOnceAndFollowsTheFirst)
{
    seedThree();
    answer(200, R"({"acks":[{"clientEventId":"e1","status":"APPLIED"}]})", 300ms);

    QCoro::Task<SyncDrainResult> first = worker->drain();
    EXPECT_TRUE(worker->running()); // set before the first wait
    EXPECT_EQ(await(worker->drain()), (SyncDrainResult{0, 3, 0, s("Sync already in progress")}));
    EXPECT_TRUE(worker->running());

    EXPECT_EQ(await(std::move(first)), (SyncDrainResult{1, 2, 0, std::nullopt}));
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return !worker->running(); }));
    EXPECT_EQ(server.requests().size(), 2) << "once, not again and again";
}

// A reply that never completes is given up at its deadline, so it cannot hold the outbox and
// every later drain still runs.
TEST_F(SyncRig, AReplyThatNeverCompletesEndsTheDrainAtItsDeadline)
{
    EndlessHttpServer server(EndlessHttpServer::Pace::Trickle);
    connectTo(server.url(s("/api")), {.calls = {1s, kCallLimits.maxBytes}});
    insertEvent(s("e1"), s(R"({"terminalId":"t-1"})"));

    EXPECT_EQ(drain(), (SyncDrainResult{0, 1, 0, unreachable}));
    EXPECT_EQ(drain(), (SyncDrainResult{0, 1, 0, unreachable}));
    EXPECT_EQ(server.requests(), 2);
}

// With the network down nothing is lost, and only a drain that had sales to send says they will
// retry: the handshake of an empty outbox must not make the cashier think a sale waits.
TEST(SyncWorkerOffline, WithTheNetworkDownEverythingStaysPending)
{
    QUrl closed;
    {
        CannedHttpServer gone;
        closed = gone.url(s("/api"));
    }
    struct Case {
        QStringList pending;
        SyncDrainResult result;
    };
    const Case cases[] = {
        {{s("a"), s("b")}, {0, 2, 0, unreachable}},
        {{}, {0, 0, 0, s("Could not reach server")}},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const auto database
            = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("orvane_pos.sqlite")));
        await(database->run([ids = c.pending](SQLite::Database &db) {
            for (const QString &id : ids)
                insertRow(db,
                    PartialOutboxEvent{.clientEventId = id,
                        .type = s("SALE_COMPLETED"),
                        .payloadJson = s("{}"),
                        .occurredAt = QDateTime::currentDateTimeUtc()});
        }));
        TerminalSession session(std::make_unique<MemorySecureStore>());
        SyncWorker worker(database, std::make_shared<ApiClient>(session, closed));

        EXPECT_EQ(await(worker.drain()), c.result);
        EXPECT_FALSE(worker.running());
        EXPECT_EQ(await(database->pendingOutboxCount()), c.pending.size());
    }
}

// Each way a drain can fail keeps its kind, in what the cashier reads and in the log, and only
// a server that never answered counts as unanswered.
TEST_F(SyncRig, EachFailureKeepsItsKindOnScreenAndInTheLog)
{
    QUrl nobodyListens;
    {
        CannedHttpServer gone;
        nobodyListens = gone.url(s("/api"));
    }
    QTcpServer hangsUp; // reads the request, then closes without a word
    ASSERT_TRUE(hangsUp.listen(QHostAddress::LocalHost));
    QObject::connect(&hangsUp, &QTcpServer::newConnection, [&hangsUp] {
        while (QTcpSocket *socket = hangsUp.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
    });
    CannedHttpServer answers;

    const QString storage
        = s("The terminal's database failed during sync — it will try again automatically");
    struct Case {
        const char *name;
        QUrl url;
        CannedReply reply;
        bool refuseMarks; // the database refuses to mark what the reply acknowledges
        QString message;
        const char *logged;
        bool unanswered;
    };
    const Case cases[] = {
        {"nobody listens", nobodyListens, {}, false, unreachable, "unreachable", true},
        {"the server hangs up",
            QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(hangsUp.serverPort())), {}, false,
            unreachable, "unreachable", true},
        {"the server refuses", answers.url(s("/api")), {503, R"({"message":"down"})"}, false,
            serverError, "refused", false},
        {"the reply is not JSON", answers.url(s("/api")), {200, "<html>gateway</html>"}, false,
            unreadable, "malformed reply", false},
        {"the reply has no acks", answers.url(s("/api")), {200, R"({"applied":1})"}, false,
            unreadable, "malformed reply", false},
        {"the marks cannot be written", answers.url(s("/api")),
            {200, R"({"acks":[{"clientEventId":"e1","status":"APPLIED"}]})"}, true, storage,
            "storage", false},
    };
    insertEvent(s("e1"), s("{}"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refuseMarks) {
            await(database.run([](SQLite::Database &db) {
                db.exec("CREATE TRIGGER refuse_marks BEFORE UPDATE ON outbox_events "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
            }));
        }
        answers.setReply(c.reply);
        connectTo(c.url);
        WarningCapture log;

        EXPECT_EQ(drain(), (SyncDrainResult{0, 1, 0, c.message}));
        EXPECT_EQ(worker->unanswered(), c.unanswered);
        EXPECT_EQ(worker->lastAnswerAt().has_value(), !c.unanswered);
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(log.warnings()[0].startsWith(
            QStringLiteral("Sync failed (%1): ").arg(QLatin1String(c.logged))))
            << log.warnings()[0].toStdString();
    }
}

// The terminal may go while a drain waits on the back office or on the database: the drain keeps
// what it waits on until the wait ends, records what the back office acknowledged, starts nothing
// more and lets go of both.
TEST(SyncWorkerLifetime, ATerminalThatGoesMidDrainLeavesTheDrainSound)
{
    enum class Waiting { onTheBackOffice, onTheDatabase };
    struct Case {
        const char *name;
        Waiting waiting;
        const char *status; // of the event once the drain has let go
    };
    const Case cases[] = {
        {"waiting on the back office", Waiting::onTheBackOffice, "SYNCED"},
        {"waiting on the database", Waiting::onTheDatabase, "PENDING"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("orvane_pos.sqlite"));
        CannedHttpServer server(
            {200, R"({"acks":[{"clientEventId":"e1","status":"APPLIED"}]})", 200ms});
        auto terminal
            = std::make_unique<Terminal>(TerminalOptions{.apiBaseUrl = server.url(s("/api")),
                .databasePath = file,
                .secureStore = std::make_unique<MemorySecureStore>()});
        await(terminal->database.run([](SQLite::Database &db) {
            insertRow(db,
                PartialOutboxEvent{.clientEventId = s("e1"),
                    .type = s("SALE_COMPLETED"),
                    .payloadJson = s("{}"),
                    .occurredAt = QDateTime::currentDateTimeUtc()});
        }));
        std::optional<QCoro::Task<>> busy;
        if (c.waiting == Waiting::onTheDatabase) // the drain's first read queues behind this
            busy = terminal->database.run([](SQLite::Database &) { QThread::msleep(200); });
        terminal->syncWorker.requestDrain();
        if (c.waiting == Waiting::onTheBackOffice)
            ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));

        const std::weak_ptr<AppDatabase> database = terminal->sharedDatabase;
        terminal.reset();
        ASSERT_TRUE(waitUntil([&] { return database.expired(); }));
        if (busy)
            await(std::move(*busy));

        EXPECT_EQ(server.requests().size(), c.waiting == Waiting::onTheBackOffice ? 1 : 0);
        AppDatabase reopened(file);
        EXPECT_EQ(await(reopened.run([](SQLite::Database &db) {
            return db.execAndGet("SELECT status FROM outbox_events").getString();
        })),
            c.status);
    }
}

TEST_F(SyncWorkerCanned, StartTwiceKeepsOneTimerAndDisposeStopsIt)
{
    insertEvent(s("e1"), s("{}"));
    answer(200, R"({"acks":[]})");

    worker->start(); // drains at once
    EXPECT_TRUE(worker->running());
    ASSERT_TRUE(waitUntil([&] { return !worker->running(); }));
    EXPECT_EQ(server.requests().size(), 1);

    worker->start();
    EXPECT_FALSE(worker->running()); // no second drain, no second timer
    const auto timers = worker->findChildren<QTimer *>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_TRUE(timers[0]->isActive());
    EXPECT_EQ(timers[0]->interval(), 30'000);

    worker->dispose();
    EXPECT_TRUE(worker->findChildren<QTimer *>().isEmpty());
    EXPECT_EQ(drain(), (SyncDrainResult{0, 1, 0, std::nullopt})); // drain works while stopped

    worker->start(); // and it starts again
    EXPECT_TRUE(worker->running());
    EXPECT_EQ(worker->findChildren<QTimer *>().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !worker->running(); }));
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(SyncWorkerCanned, RetryFailedRequeuesAndDrainsOnlyWhenThereWereAny)
{
    EXPECT_EQ(await(worker->retryFailed()), 0);
    EXPECT_FALSE(worker->running());

    seedThree();
    answer(200,
        R"({"acks":[{"clientEventId":"e1","status":"REJECTED"},)"
        R"({"clientEventId":"e2","status":"REJECTED"}]})");
    drain();
    answer(200, R"({"acks":[]})");

    EXPECT_EQ(await(worker->retryFailed()), 2);
    EXPECT_TRUE(worker->running());
    ASSERT_TRUE(waitUntil([&] { return !worker->running(); }));
    EXPECT_EQ(server.requests().size(), 2);
    // The retry count survives the requeue.
    EXPECT_EQ(rows(), (QStringList{s("e1 PENDING 1"), s("e2 PENDING 1"), s("e3 PENDING 0")}));
}

// The sandbox back office, enrolled as this terminal.
class SyncWorkerSandbox : public SyncRig
{
protected:
    void SetUp() override
    {
        connectTo(QUrl(sandbox.baseUrl()));
        const Json reply = await(client->activate(s("123456")));
        terminalId = reply.at("terminalId").get<std::string>();
        branchId = reply.at("branchId").get<std::string>();
        await(session.save({.branchId = QString::fromStdString(branchId),
            .tenantId = QString::fromStdString(reply.at("tenantId")),
            .terminalId = QString::fromStdString(terminalId),
            .terminalToken = QString::fromStdString(reply.at("terminalToken"))}));
    }

    // The client's kept-alive connection would hold the sandbox's shutdown for seconds.
    void TearDown() override
    {
        worker.reset();
        client.reset();
    }

    // A till opening the back office accepts; without a cashier it is refused. `noteBytes` pads
    // it, so that a few events fill an upload.
    PartialOutboxEvent tillOpened(
        const QString &id, qint64 occurredAt, bool withCashier = true, std::size_t noteBytes = 0)
    {
        Json payload = {{"terminalId", terminalId}, {"branchId", branchId},
            {"sessionId", toStd(id)}, {"openingMinor", "5000"}};
        if (withCashier)
            payload["cashierId"] = "cashier-1";
        if (noteBytes > 0)
            payload["note"] = std::string(noteBytes, 'x');
        return {.clientEventId = id,
            .type = s("CASH_DRAWER_OPENED"),
            .payloadJson = QString::fromStdString(payload.dump()),
            .occurredAt = QDateTime::fromSecsSinceEpoch(occurredAt, Qt::UTC)};
    }

    Json sandboxJson(const char *path)
    {
        return Json::parse(sandbox.get(QString::fromUtf8(path)).toStdString());
    }

    SandboxProcess sandbox;
    std::string terminalId;
    std::string branchId;
};

TEST_F(SyncWorkerSandbox, AppliedDuplicateAndRejectedEndSyncedSyncedAndFailed)
{
    insertEvents({tillOpened(s("sent-before"), 1)});
    EXPECT_EQ(drain(), (SyncDrainResult{1, 0, 0, std::nullopt}));
    // Its acknowledgement was lost, as far as the terminal knows: it goes out again.
    await(database.run(
        [](SQLite::Database &db) { db.exec("UPDATE outbox_events SET status = 'PENDING'"); }));
    insertEvents({tillOpened(s("fresh"), 2), tillOpened(s("no-cashier"), 3, false)});

    EXPECT_EQ(drain(), (SyncDrainResult{2, 0, 1, rejected}));
    EXPECT_EQ(rows(),
        (QStringList{s("sent-before SYNCED 0"), s("fresh SYNCED 0"), s("no-cashier FAILED 1")}));
    EXPECT_EQ(sandboxJson("/__control/applied"), (Json{{"sent-before", 1}, {"fresh", 1}}));
}

TEST_F(SyncWorkerSandbox, AServerErrorLeavesEverythingPendingForTheNextDrain)
{
    insertEvents({tillOpened(s("a"), 1), tillOpened(s("b"), 2)});
    sandbox.setFaults(R"({"status500": 1})");

    EXPECT_EQ(drain(), (SyncDrainResult{0, 2, 0, serverError}));
    EXPECT_EQ(rows(), (QStringList{s("a PENDING 0"), s("b PENDING 0")}));
    EXPECT_EQ(drain(), (SyncDrainResult{2, 0, 0, std::nullopt}));
}

// Each kind of fault the sandbox injects: the drain that meets it marks nothing synced that the
// back office did not take, and once the fault is gone every event is applied exactly once.
TEST_F(SyncWorkerSandbox, EveryInjectedFaultEndsWithEachEventAppliedOnce)
{
    // Short limits, so that the silent, trickling and endless replies are given up quickly.
    connectTo(QUrl(sandbox.baseUrl()), {.calls = {2s, 64 << 10}});
    const struct {
        const char *plan;
        SyncDrainResult faulted;
    } cases[] = {
        {R"({"status400": 1})", {0, 2, 0, s("Injected validation failure")}},
        {R"({"emptyAcks": 1})", {0, 2, 0, std::nullopt}},
        {R"({"rejectAll": 1})", {0, 0, 2, rejected}},
        {R"({"malformed": 1})", {0, 2, 0, unreadable}},
        {R"({"deepNesting": 1})", {0, 2, 0, unreadable}},
        {R"({"silentSocket": 1})", {0, 2, 0, unreachable}},
        {R"({"endlessBody": 1})", {0, 2, 0, unreachable}},
        {R"({"trickle": 1, "trickleMs": 50})", {0, 2, 0, unreachable}},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plan);
        const QString first = QStringLiteral("fault-%1-a").arg(round);
        insertEvents(
            {tillOpened(first, 2 * round), tillOpened(first.chopped(1) + u'b', 2 * round + 1)});
        ++round;
        sandbox.setFaults(c.plan);
        EXPECT_EQ(drain(), c.faulted);
        sandbox.clearFaults();
        await(database.retryFailedOutbox());
        EXPECT_EQ(drain(), (SyncDrainResult{2, 0, 0, std::nullopt}));
    }
    const Json applied = sandboxJson("/__control/applied");
    EXPECT_EQ(applied.size(), std::size_t(2 * round));
    for (const auto &[id, times] : applied.items())
        EXPECT_EQ(times, 1) << id;
}

// Five events two to an upload: each upload's acks mark its own events. A fault in the middle
// upload is met as a single upload's would be: the uploads before it stay marked, it and those
// after it wait for the next drain (a rejection alone does not end the drain), and in the end
// every event is applied exactly once.
TEST_F(SyncWorkerSandbox, AFaultInAMiddleBatchLeavesTheLaterEventsForTheNextDrain)
{
    const QStringList pendingAfterFirst{s("PENDING"), s("PENDING"), s("PENDING")};
    const struct {
        const char *fault;
        SyncDrainResult faulted;
        QStringList laterStatuses; // of the third to fifth events after the faulted drain
    } cases[] = {
        {"status500", {2, 3, 0, serverError}, pendingAfterFirst},
        {"resetAfterApply", {2, 3, 0, unreachable}, pendingAfterFirst},
        {"emptyAcks", {3, 2, 0, std::nullopt}, {s("PENDING"), s("PENDING"), s("SYNCED")}},
        {"rejectAll", {3, 0, 2, rejected}, {s("FAILED"), s("FAILED"), s("SYNCED")}},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<PartialOutboxEvent> events;
        for (int i = 0; i < 5; ++i) {
            events.push_back(tillOpened(QStringLiteral("%1-%2").arg(c.fault).arg(i), 10 * round + i,
                true, kBatchBytes / 3));
        }
        ++round;
        insertEvents(std::move(events));
        sandbox.setFaults(QStringLiteral(R"({"passFirst": 1, "%1": 1})").arg(c.fault).toUtf8());

        EXPECT_EQ(drain(), c.faulted);
        QStringList statuses;
        for (const QString &row : rows().mid(5 * (round - 1)))
            statuses << row.section(u' ', 1, 1);
        EXPECT_EQ(statuses.mid(0, 2), (QStringList{s("SYNCED"), s("SYNCED")}));
        EXPECT_EQ(statuses.mid(2), c.laterStatuses);

        await(worker->retryFailed());
        ASSERT_TRUE(waitUntil([&] { return !worker->running(); }, 30s));
        EXPECT_EQ(drain().pending, 0);
    }
    const Json applied = sandboxJson("/__control/applied");
    EXPECT_EQ(applied.size(), std::size_t(5 * round));
    for (const auto &[id, times] : applied.items())
        EXPECT_EQ(times, 1) << id;
}

// Lost replies and server errors at random, while events keep coming: in the end every event is
// synced here and applied exactly once there.
TEST_F(SyncWorkerSandbox, FaultSoakEndsWithEveryEventSyncedAndAppliedOnce)
{
    constexpr int eventCount = 200;
    std::mt19937 random(20240305); // fixed, so a failure can be replayed
    int recorded = 0;
    int serverErrors = 0;
    int lostReplies = 0;
    while (recorded < eventCount) {
        std::vector<PartialOutboxEvent> batch;
        for (int n = std::uniform_int_distribution(1, 9)(random); n > 0 && recorded < eventCount;
             --n, ++recorded)
            batch.push_back(tillOpened(QStringLiteral("soak-%1").arg(recorded), recorded));
        insertEvents(std::move(batch));
        switch (std::uniform_int_distribution(0, 2)(random)) {
        case 0:
            sandbox.setFaults(R"({"status500": 1})");
            break;
        case 1:
            sandbox.setFaults(R"({"resetAfterApply": 1})");
            break;
        default:
            sandbox.clearFaults();
        }
        const SyncDrainResult result = drain();
        serverErrors += result.message == serverError;
        lostReplies += result.message == unreachable;
        ASSERT_EQ(result.failed, 0) << result.message.value_or(s("")).toStdString();
    }
    sandbox.clearFaults();
    EXPECT_EQ(drain().pending, 0);

    EXPECT_GT(serverErrors, 0);
    EXPECT_GT(lostReplies, 0);
    EXPECT_EQ(await(database.outboxCountsByStatus()).count(s("SYNCED")), eventCount);
    const Json applied = sandboxJson("/__control/applied");
    EXPECT_EQ(applied.size(), std::size_t(eventCount));
    for (const auto &[id, times] : applied.items())
        EXPECT_EQ(times, 1) << id;
    // The lost replies really made the terminal send applied events again.
    int resent = 0;
    for (const Json &event : sandboxJson("/__control/events"))
        resent += event.at("received").get<int>() > 1;
    EXPECT_GT(resent, 0);
}

} // namespace
