// A sync drain of 10,000 pending outbox events (envelopes built, one upload, acknowledgements
// marked) against building the same JSON and one transaction of the same updates.
//
// The peer is an in-process loopback server answering every event APPLIED with a pre-built
// reply: the sandbox back office applies each event in a transaction of its own, and that work,
// not the terminal's, would decide the ratio.

#include "bench_support.h"
#include "canned_http_server.h"
#include "data/api_client.h"
#include "data/database.h"
#include "data/session.h"
#include "data/sync_worker.h"
#include "settle.h"
#include "utils/time_format.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEventCount = 10000;

struct EventRow {
    std::string id, type, payload;
    std::int64_t occurredAt;
};

// Till openings and closings of a busy day, as the outbox holds them.
const std::vector<EventRow> &events()
{
    static const std::vector<EventRow> rows = [] {
        std::vector<EventRow> out;
        for (int i = 0; i < kEventCount; ++i) {
            const std::string n = std::to_string(i);
            const Json payload = {{"terminalId", "terminal-1"}, {"branchId", "branch-1"},
                {"sessionId", "session-" + n}, {"cashierId", "cashier-1"},
                {"openingMinor", std::to_string(5000 + i % 100)}};
            out.push_back({"event-" + n, i % 2 ? "CASH_DRAWER_CLOSED" : "CASH_DRAWER_OPENED",
                payload.dump(), 1709622489 + i});
        }
        return out;
    }();
    return rows;
}

// {"acks":[{"clientEventId":"event-0","status":"APPLIED"}, ...]}
QByteArray allAppliedReply()
{
    Json acks = Json::array();
    for (const EventRow &row : events())
        acks.push_back({{"clientEventId", row.id}, {"status", "APPLIED"}});
    return QByteArray::fromStdString(Json{{"acks", std::move(acks)}}.dump());
}

// Leaves exactly the benchmark's events in the outbox, all PENDING.
void resetOutbox(SQLite::Database &db)
{
    SQLite::Transaction tx(db);
    db.exec("DELETE FROM outbox_events");
    SQLite::Statement insert(db,
        "INSERT INTO outbox_events (client_event_id, type, payload_json, occurred_at, status) "
        "VALUES (?, ?, ?, ?, 'PENDING')");
    for (const EventRow &row : events()) {
        insert.bind(1, row.id);
        insert.bind(2, row.type);
        insert.bind(3, row.payload);
        insert.bind(4, row.occurredAt);
        insert.exec();
        insert.reset();
    }
    tx.commit();
}

std::string envelopesBody(const std::vector<EventRow> &rows)
{
    Json envelopes = Json::array();
    for (const EventRow &row : rows) {
        Json payload = Json::parse(row.payload);
        const std::string occurredAt
            = isoUtc(QDateTime::fromSecsSinceEpoch(row.occurredAt, Qt::UTC)).toStdString();
        Json envelope = {{"clientEventId", row.id}, {"type", row.type}, {"occurredAt", occurredAt},
            {"terminalId", payload["terminalId"]}, {"branchId", payload["branchId"]}};
        envelope["payload"] = std::move(payload);
        envelopes.push_back(std::move(envelope));
    }
    return Json{{"events", std::move(envelopes)}}.dump();
}

void markAllSynced(SQLite::Database &db, const std::vector<EventRow> &rows)
{
    SQLite::Transaction tx(db);
    SQLite::Statement update(
        db, "UPDATE outbox_events SET status = 'SYNCED' WHERE client_event_id = ?");
    for (const EventRow &row : rows) {
        update.bind(1, row.id);
        update.exec();
        update.reset();
    }
    tx.commit();
}

void BM_BareEnvelopesAndMarks(benchmark::State &state)
{
    ScratchFiles files;
    SQLite::Database db = openBareDatabase(files.path("bare.sqlite"));
    for (auto _ : state) {
        state.PauseTiming();
        resetOutbox(db);
        state.ResumeTiming();
        std::string body = envelopesBody(events());
        benchmark::DoNotOptimize(body);
        markAllSynced(db, events());
    }
}

void BM_Drain(benchmark::State &state)
{
    ScratchFiles files;
    AppDatabase database(QString::fromStdString(files.path("orvane_pos.sqlite")));
    TerminalSession session(std::make_unique<MemorySecureStore>());
    CannedHttpServer peer({.body = allAppliedReply()});
    ApiClient client(session, peer.url(QStringLiteral("/api")));
    SyncWorker worker(database, client);
    for (auto _ : state) {
        state.PauseTiming();
        await(database.run(resetOutbox));
        state.ResumeTiming();
        const SyncDrainResult result = await(worker.drain());
        if (result.synced != kEventCount || result.pending != 0) {
            state.SkipWithError(("drain synced " + std::to_string(result.synced) + ", left "
                + std::to_string(result.pending)
                + " pending: " + result.message.value_or(QString()).toStdString())
                                    .c_str());
            break;
        }
    }
}

BENCHMARK(BM_BareEnvelopesAndMarks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(9);
BENCHMARK(BM_Drain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9);

} // namespace

int main(int argc, char **argv)
{
    events(); // built before any timing starts
    return runBenchmarksWithBudgets(
        argc, argv, {{"drain", "BM_Drain", "BM_BareEnvelopesAndMarks", 2.0}});
}
