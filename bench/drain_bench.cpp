// A sync drain of 10,000 pending outbox events (envelopes built, uploaded in batches,
// acknowledgements marked) against building the same JSON and one transaction of the same
// updates. The peer is an in-process loopback server answering each upload's events APPLIED: the
// sandbox back office applies each event in a transaction of its own, and that work, not the
// terminal's, would decide the ratio.
//
// Then the outbox of a busy store some days offline, 10,000 and 100,000 pending sales, drained
// against the sandbox back office itself: the rate, and the peak memory the drain added, which
// must not grow with the depth of the outbox.

#include "bench_support.h"
#include "canned_http_server.h"
#include "data/api_client.h"
#include "data/database.h"
#include "data/outbox_batch.h"
#include "data/pos_repository.h"
#include "data/session.h"
#include "data/sync_worker.h"
#include "resident_memory.h"
#include "sandbox_process.h"
#include "settle.h"
#include "utils/time_format.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEventCount = 10000;
// A few days' outbox of a busy store drains within minutes even against a back office that
// applies each event in a transaction of its own.
constexpr double kDepthRateFloor = 500;
// What the drain of a deep outbox may add to the terminal's memory: a batch or two, never the
// outbox.
constexpr double kDepthMemoryCeilingMb = 64;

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

// The reply to each upload of a drain, in turn: {"acks":[{"clientEventId":"event-0",
// "status":"APPLIED"}, ...]} for the events of that batch. The events are small, so the count
// alone bounds a batch.
QList<QByteArray> appliedRepliesByBatch()
{
    QList<QByteArray> replies;
    for (std::size_t first = 0; first < events().size(); first += kBatchEvents) {
        Json acks = Json::array();
        const std::size_t end = std::min(events().size(), first + std::size_t(kBatchEvents));
        for (std::size_t i = first; i < end; ++i)
            acks.push_back({{"clientEventId", events()[i].id}, {"status", "APPLIED"}});
        replies.append(QByteArray::fromStdString(Json{{"acks", std::move(acks)}}.dump()));
    }
    return replies;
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

// Whether the drain synced all `count` events; the benchmark fails with what it did otherwise.
bool drainedAll(benchmark::State &state, const SyncDrainResult &result, qint64 count)
{
    if (result.synced == count && result.pending == 0)
        return true;
    state.SkipWithError(("drain synced " + std::to_string(result.synced) + ", left "
        + std::to_string(result.pending)
        + " pending: " + result.message.value_or(QString()).toStdString())
                            .c_str());
    return false;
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
    const auto sharedDatabase
        = std::make_shared<AppDatabase>(QString::fromStdString(files.path("orvane_pos.sqlite")));
    AppDatabase &database = *sharedDatabase;
    TerminalSession session(std::make_unique<MemorySecureStore>());
    CannedHttpServer peer;
    peer.setResponder(
        [replies = appliedRepliesByBatch(), next = 0](const CannedHttpServer::Request &) mutable {
            return CannedReply{.body = replies[next++ % replies.size()]};
        });
    SyncWorker worker(
        sharedDatabase, std::make_shared<ApiClient>(session, peer.url(QStringLiteral("/api"))));
    for (auto _ : state) {
        state.PauseTiming();
        await(database.run(resetOutbox));
        state.ResumeTiming();
        const SyncDrainResult result = await(worker.drain());
        if (!drainedAll(state, result, kEventCount))
            break;
    }
}

// One sale recorded as the register records it, then its outbox row copied under new event and
// sale ids until `depth` sales wait, four to a second.
void seedPendingSales(AppDatabase &database, const TerminalCredentials &terminal, int depth)
{
    QList<CartLine> lines;
    for (int i = 1; i <= 5; ++i) {
        lines.append({.productId = QStringLiteral("prd_%1").arg(i, 6, 10, QLatin1Char('0')),
            .sku = QStringLiteral("GRO-%1").arg(1000 + i),
            .description = QStringLiteral("Product number %1, standard pack").arg(i),
            .quantity = i % 3 + 1,
            .unitPriceMinor = 1250 + 100 * i,
            .unitCostBaseMinor = 700 + 50 * i});
    }
    PosRepository repository(database);
    await(repository.recordSale({.branchId = terminal.branchId,
        .terminalId = terminal.terminalId,
        .cashierId = QStringLiteral("emp_0001"),
        .currencyCode = QStringLiteral("USD"),
        .exchangeRate = QStringLiteral("1000000"),
        .lines = lines,
        .payments = {{.method = QStringLiteral("CASH"), .amountMinor = 15000}},
        .taxMinor = 1620}));
    await(database.transaction([depth](SQLite::Database &db) {
        SQLite::Statement copy(db,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO outbox_events (client_event_id, type, payload_json, occurred_at) "
            "SELECT printf('%08d-0000-4000-8000-000000000000', i), type, "
            "json_set(payload_json, '$.saleId', printf('%08d-0000-4000-9000-000000000000', i)), "
            "occurred_at + i / 4 FROM outbox_events, n");
        copy.bind(1, depth - 1);
        copy.exec();
    }));
}

void BM_DrainAtDepth(benchmark::State &state)
{
    const int depth = int(state.range(0));
    SandboxProcess sandbox;
    ScratchFiles files;
    const auto sharedDatabase
        = std::make_shared<AppDatabase>(QString::fromStdString(files.path("orvane_pos.sqlite")));
    AppDatabase &database = *sharedDatabase;
    TerminalSession session(std::make_unique<MemorySecureStore>());
    const auto client = std::make_shared<ApiClient>(session, QUrl(sandbox.baseUrl()));
    const TerminalCredentials terminal
        = credentialsFromActivation(await(client->activate(QStringLiteral("123456"))));
    await(session.save(terminal));
    seedPendingSales(database, terminal, depth);
    SyncWorker worker(sharedDatabase, client);
    for (auto _ : state) {
        releaseFreedHeap();
        resetPeakMemory();
        const double before = residentMegabytes();
        const SyncDrainResult result = await(worker.drain());
        const double added = statusMegabytes("VmHWM") - before;
        if (!drainedAll(state, result, depth))
            break;
        state.counters["events/s"] = benchmark::Counter(depth, benchmark::Counter::kIsRate);
        state.counters["peak_RSS_MB"] = before + added;
        state.counters["added_MB"] = added;
    }
}

BENCHMARK(BM_BareEnvelopesAndMarks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(9);
BENCHMARK(BM_Drain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9);
BENCHMARK(BM_DrainAtDepth)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(1);

} // namespace

int main(int argc, char **argv)
{
    events(); // built before any timing starts
    return runBenchmarksWithBudgets(argc, argv,
        {{"drain", "BM_Drain", "BM_BareEnvelopesAndMarks", 2.0}}, {},
        {{"drain of 100,000 pending sales", "BM_DrainAtDepth/100000", "events/s", "events/s",
             kDepthRateFloor, true},
            {"peak memory the drain of 100,000 added", "BM_DrainAtDepth/100000", "added_MB", "MB",
                kDepthMemoryCeilingMb}});
}
