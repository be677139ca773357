// Recording a five-line sale, committed, against the same statements committed through bare
// SQLite in one transaction; and the 99th percentile of a sale's time while the register
// searches and counts a large catalog on the read connection, against that of sales alone.

#include "bench_support.h"
#include "data/database.h"
#include "data/pos_repository.h"
#include "data/row_writer.h"
#include "domain/catalog_pages.h"
#include "search_catalogs.h"
#include "settle.h"
#include "utils/ids.h"
#include "utils/json.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Stock, sale input and the bare statements all use this one branch. If they differed, the stock
// UPDATE would match no row and the baseline would do less work without any error.
const char *const kBranch = "branch-1";

// Builds five distinct products, prod-0 to prod-4, with quantities 1, 2, 3, 1, 2 and prices from
// 1250 to 1650. `recordSaleBare` repeats these formulas in its own loop instead of calling this,
// so the two must change together.
QList<CartLine> cart()
{
    QList<CartLine> lines;
    for (int i = 0; i < 5; ++i) {
        const QString id = QStringLiteral("prod-%1").arg(i);
        lines.append({.productId = id,
            .sku = QStringLiteral("SKU-%1").arg(i),
            .description = QStringLiteral("Product number %1, standard pack").arg(i),
            .quantity = 1 + i % 3,
            .unitPriceMinor = 1250 + 100 * i,
            .unitCostBaseMinor = 700 + 50 * i});
    }
    return lines;
}

// The bare statements write the same values as literals: the payments 4000 + 7750 are the 11750
// bound there as the total, and the tax is 1620 in both. A change here needs the same change in
// `recordSaleBare` and `completionPayload`, or the ratio compares unequal work.
RecordSaleInput saleInput()
{
    return {.branchId = QString::fromUtf8(kBranch),
        .terminalId = QStringLiteral("terminal-1"),
        .cashierId = QStringLiteral("emp-1"),
        .currencyCode = QStringLiteral("USD"),
        .exchangeRate = QStringLiteral("1000000"),
        .drawerSessionId = QStringLiteral("8d0c1f0e-5f55-4d55-a1a4-4c3f7f0b6f21"),
        .fiscalizationEnabled = true,
        .lines = cart(),
        .payments = {{.method = QStringLiteral("CASH"), .amountMinor = 4000},
            {.method = QStringLiteral("CARD"), .amountMinor = 7750}},
        .taxMinor = 1620};
}

// A sale takes at most 3 of one product, so a million of each lasts for over 333,000 sales and the
// stock stays positive through a long run.
void seedStock(SQLite::Database &db)
{
    RowInserter<PartialInventoryStock> stock(db);
    for (const CartLine &line : cart()) {
        stock.insert({.productId = line.productId,
            .branchId = QString::fromUtf8(kBranch),
            .quantity = 1000000,
            .reorderThreshold = 5});
    }
}

// A completion event of the same shape and size as the repository writes for this cart.
std::string completionPayload()
{
    Json lines = Json::array();
    for (const CartLine &line : cart()) {
        lines.push_back({{"productId", toStd(line.productId)}, {"sku", toStd(line.sku)},
            {"description", toStd(line.description)}, {"quantity", line.quantity},
            {"unitPriceMinor", std::to_string(line.unitPriceMinor)},
            {"unitCostBaseMinor", std::to_string(line.unitCostBaseMinor)}});
    }
    Json payments = Json::array();
    // The pairs decay to `const char *`, which gives both the same type although the strings
    // differ in length.
    for (const auto &[method, amount] : {std::pair{"CASH", "4000"}, std::pair{"CARD", "7750"}}) {
        payments.push_back({{"method", method}, {"currencyCode", "USD"}, {"amountMinor", amount},
            {"amountBaseMinor", amount}, {"exchangeRate", "1000000"}});
    }
    const Json payload{{"saleId", toStd(newUuid())}, {"branchId", kBranch},
        {"terminalId", "terminal-1"}, {"cashierId", "emp-1"}, {"currencyCode", "USD"},
        {"totalMinor", "11750"}, {"taxMinor", "1620"},
        {"drawerSessionId", "8d0c1f0e-5f55-4d55-a1a4-4c3f7f0b6f21"}, {"lines", lines},
        {"payments", payments}, {"completedAt", "2024-05-02T10:15:30.123Z"}};
    return payload.dump();
}

// Both the preparation of the four statements and the commit fall inside the measured time. The
// payload comes in ready-made, so serializing the JSON does not.
void recordSaleBare(SQLite::Database &db, const std::string &payload)
{
    const std::string saleId = toStd(newUuid());
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    // Rolls everything back if a statement throws before the commit below.
    SQLite::Transaction tx(db);
    SQLite::Statement sale(db,
        "INSERT INTO sales (id, branch_id, terminal_id, cashier_id, "
        "currency_code, total_minor, tax_minor, payment_method, "
        "payments_json, drawer_session_id, fiscal_status, completed_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sale.bind(1, saleId);
    sale.bind(2, kBranch);
    sale.bind(3, "terminal-1");
    sale.bind(4, "emp-1");
    sale.bind(5, "USD");
    sale.bind(6, std::int64_t{11750});
    sale.bind(7, std::int64_t{1620});
    sale.bind(8, "CASH");
    sale.bind(9, R"([{"method":"CASH","amountMinor":4000},{"method":"CARD","amountMinor":7750}])");
    sale.bind(10, "8d0c1f0e-5f55-4d55-a1a4-4c3f7f0b6f21");
    sale.bind(11, "PENDING");
    sale.bind(12, now);
    sale.exec();

    // Prepared once and run five times, as is the stock update.
    SQLite::Statement line(db,
        "INSERT INTO sale_lines (id, sale_id, product_id, quantity, "
        "unit_price_minor, unit_cost_base_minor, serial_number) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    SQLite::Statement stock(db,
        "UPDATE inventory_stock SET quantity = quantity - ? "
        "WHERE product_id = ? AND branch_id = ?");
    for (int i = 0; i < 5; ++i) {
        const std::string productId = "prod-" + std::to_string(i);
        line.bind(1, toStd(newUuid()));
        line.bind(2, saleId);
        line.bind(3, productId);
        line.bind(4, std::int64_t{1 + i % 3});
        line.bind(5, std::int64_t{1250 + 100 * i});
        line.bind(6, std::int64_t{700 + 50 * i});
        // Binding with an index alone stores NULL: these lines have no serial number.
        line.bind(7);
        line.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // next product's binds would fail without this.
        line.reset();
        stock.bind(1, std::int64_t{1 + i % 3});
        stock.bind(2, productId);
        stock.bind(3, kBranch);
        stock.exec();
        stock.reset();
    }

    SQLite::Statement event(db,
        "INSERT INTO outbox_events (client_event_id, type, payload_json, "
        "occurred_at) VALUES (?, ?, ?, ?)");
    event.bind(1, toStd(newUuid()));
    event.bind(2, "SALE_COMPLETED");
    event.bind(3, payload);
    event.bind(4, now);
    event.exec();
    tx.commit();
}

void BM_BareRecordSale(benchmark::State &state)
{
    // Declared before the connection, so it is destroyed after the database has closed.
    ScratchFiles files;
    SQLite::Database db = openBareDatabase(files.path("bare.sqlite"));
    seedStock(db);
    // Built once outside the timed loop; each iteration stores the same text under a new event id.
    const std::string payload = completionPayload();
    for (auto _ : state)
        recordSaleBare(db, payload);
}

void BM_RecordSale(benchmark::State &state)
{
    ScratchFiles files;
    AppDatabase database(QString::fromStdString(files.path("orvane_pos.sqlite")));
    PosRepository repository(database);
    await(database.run(seedStock));
    // Opening, seeding and building the input stay outside the loop, as in the baseline, so only
    // `recordSale` is timed.
    const RecordSaleInput input = saleInput();
    for (auto _ : state)
        await(repository.recordSale(input));
}

constexpr int kSearchedProducts = 100000;
constexpr int kRounds = 20;
// 20 rounds of 50 give 1,000 samples for each side, enough for a 99th percentile with nine samples
// above it.
constexpr int kSalesPerRound = 50;

// Records sales one after another, adding each one's time in microseconds to `micros`.
void recordSales(
    PosRepository &repository, const RecordSaleInput &input, std::vector<double> &micros)
{
    for (int i = 0; i < kSalesPerRound; ++i) {
        QElapsedTimer took;
        took.start();
        await(repository.recordSale(input));
        micros.push_back(double(took.nsecsElapsed()) / 1e3);
    }
}

// Types every text a key at a time, reading the first page and then counting the matches in
// spans as the register does, one read after another, over and over until `stop` is set.
// Returns how many reads it made.
QCoro::Task<int> searchUntil(AppDatabase *database, const Typing *typing, const bool *stop)
{
    int reads = 0;
    while (!*stop) {
        for (const QString &text : typing->texts) {
            for (qsizetype length = 1; length <= text.size() && !*stop; ++length) {
                const QString prefix = text.left(length);
                // The prefix is captured by copy, so the read does not depend on this loop's
                // variables.
                co_await database->read([prefix](SQLite::Database &db) {
                    return readCatalogPage(db, kCatalogBranch, prefix, {}, 120);
                });
                ++reads;
                qint64 total = 0;
                std::optional<qint64> after = 0;
                // Counting ends when a span gives no place to resume from, when the total passes
                // the bound, or at `stop`. No further read starts after `stop`, so the caller
                // waits for one read at most.
                while (after && total <= kMatchCountBound && !*stop) {
                    const MatchCount span
                        = co_await database->read([prefix, from = *after](SQLite::Database &db) {
                              return countCatalogMatches(db, prefix, from, kMatchCountSpan);
                          });
                    total += span.matches;
                    after = span.resumeAfter;
                    ++reads;
                }
            }
        }
    }
    co_return reads;
}

// Takes a copy because it sorts, leaving the caller's samples in order. With 1,000 samples it
// returns index 990. The vector must not be empty.
double p99(std::vector<double> micros)
{
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() * 99 / 100];
}

// Rounds of sales alone and sales while the search runs, taken in turn so that a slow spell of
// a shared machine falls on both.
void BM_RecordSaleWhileSearching(benchmark::State &state)
{
    ScratchFiles files;
    AppDatabase database(QString::fromStdString(files.path("orvane_pos.sqlite")));
    PosRepository repository(database);
    // One transaction spares a commit for every row. The catalog's stock belongs to another branch
    // and other product ids, so the sales never change the rows being searched.
    await(database.transaction([](SQLite::Database &db) {
        seedStock(db);
        kHardware.fill(db, kSearchedProducts);
    }));
    const Typing typing = kHardware.typing(kSearchedProducts);
    const RecordSaleInput input = saleInput();
    std::vector<double> quiet;
    std::vector<double> searching;
    int reads = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            recordSales(repository, input, quiet);
            bool stop = false;
            // A QCoro task starts at once, so the first read is under way before the first sale of
            // this half.
            QCoro::Task<int> search = searchUntil(&database, &typing, &stop);
            recordSales(repository, input, searching);
            stop = true;
            // `stop` must be set before this wait, or the search would never end. Waiting here
            // also keeps the search out of the next round's quiet sales and ends it before `stop`
            // goes out of scope.
            reads += await(std::move(search));
        }
    }
    state.counters["quiet_p99_us"] = p99(quiet);
    state.counters["searching_p99_us"] = p99(searching);
    // Taken over the samples of all rounds together. `main` looks this counter up by name for its
    // budget.
    state.counters["p99_ratio"] = p99(searching) / p99(quiet);
    state.counters["reads"] = reads;
}

// Real time, because the database works on a thread of its own, whose work the main thread's CPU
// time would miss.
BENCHMARK(BM_BareRecordSale)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(7);
BENCHMARK(BM_RecordSale)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(7);
// One iteration already holds all the rounds. Each repetition calls the function again and so
// starts from a new database.
BENCHMARK(BM_RecordSaleWhileSearching)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    // The names must match the registered benchmarks and the counter. With a quiet p99 of 400 µs,
    // for example, the last budget allows 520 µs while searching. The empty list is for absolute
    // budgets, which this program has none of.
    return runBenchmarksWithBudgets(argc, argv,
        {{"recordSale", "BM_RecordSale", "BM_BareRecordSale", 1.3}}, {},
        {{"recordSale p99 while searching", "BM_RecordSaleWhileSearching", "p99_ratio",
            "times the quiet p99", 1.3}});
}
