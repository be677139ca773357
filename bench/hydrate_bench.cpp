// Catalog hydration of a large tenant (100,000 products and stock rows, 200 employees) against
// a bare prepared-statement insert loop of the same rows in one transaction.

#include "bench_support.h"
#include "data/database.h"
#include "data/pos_repository.h"
#include "settle.h"
#include "utils/json.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct ProductRow {
    std::string id, sku;
    std::optional<std::string> manufacturerPartNumber, hsCode;
    std::string description;
    std::int64_t priceMinor, costBaseMinor;
    bool requiresSerial;
};
struct StockRow {
    std::string productId, branchId;
    std::int64_t quantity, reorderThreshold;
};
struct EmployeeRow {
    std::string id, fullName, role, pinHash;
};
struct CurrencyRow {
    std::string code, name;
    bool isBase;
    std::string rateToBase;
    std::int64_t minorUnitDigits;
};

struct Catalog {
    std::vector<ProductRow> products;
    std::vector<StockRow> stock;
    std::vector<EmployeeRow> employees;
    std::vector<CurrencyRow> currencies;
};

const Catalog &catalog()
{
    static const Catalog rows = [] {
        Catalog c;
        for (int i = 0; i < 100000; ++i) {
            const std::string n = std::to_string(i);
            c.products.push_back({.id = "prod-" + n,
                .sku = "SKU-" + n,
                .manufacturerPartNumber = i % 3 ? std::optional("MPN-" + n) : std::nullopt,
                .hsCode = i % 2 ? std::optional<std::string>("8471.30") : std::nullopt,
                .description = "Product number " + n + ", standard pack",
                .priceMinor = 100 + i % 9000,
                .costBaseMinor = 60 + i % 5000,
                .requiresSerial = i % 50 == 0});
            c.stock.push_back({.productId = "prod-" + n,
                .branchId = "branch-1",
                .quantity = i % 400,
                .reorderThreshold = 5});
        }
        for (int i = 0; i < 200; ++i) {
            c.employees.push_back({.id = "emp-" + std::to_string(i),
                .fullName = "Employee " + std::to_string(i),
                .role = i % 10 ? "CASHIER" : "SUPERVISOR",
                .pinHash = "$2b$10$abcdefghijklmnopqrstuuXj8bqGqQm1tq9o3lN8yZf0dWnTq3nZ2"});
        }
        c.currencies = {{"USD", "US Dollar", true, "1000000", 2},
            {"ZWG", "Zimbabwe Gold", false, "26800000", 2}};
        return c;
    }();
    return rows;
}

// The same rows as the back office sends them.
const Json &bootstrapReply()
{
    static const Json reply = [] {
        const Catalog &c = catalog();
        Json products = Json::array();
        for (const ProductRow &p : c.products) {
            products.push_back({{"id", p.id}, {"sku", p.sku},
                {"manufacturerPartNumber",
                    p.manufacturerPartNumber ? Json(*p.manufacturerPartNumber) : Json(nullptr)},
                {"hsCode", p.hsCode ? Json(*p.hsCode) : Json(nullptr)},
                {"description", p.description}, {"priceMinor", std::to_string(p.priceMinor)},
                {"costBaseMinor", std::to_string(p.costBaseMinor)},
                {"requiresSerial", p.requiresSerial}});
        }
        Json stock = Json::array();
        for (const StockRow &s : c.stock) {
            stock.push_back({{"productId", s.productId}, {"branchId", s.branchId},
                {"quantity", s.quantity}, {"reorderThreshold", s.reorderThreshold}});
        }
        Json employees = Json::array();
        for (const EmployeeRow &e : c.employees) {
            employees.push_back(
                {{"id", e.id}, {"fullName", e.fullName}, {"role", e.role}, {"pinHash", e.pinHash}});
        }
        Json currencies = Json::array();
        for (const CurrencyRow &cur : c.currencies) {
            currencies.push_back({{"code", cur.code}, {"name", cur.name}, {"isBase", cur.isBase},
                {"rateToBase", cur.rateToBase}, {"minorUnitDigits", cur.minorUnitDigits}});
        }
        return Json{{"products", products}, {"stock", stock}, {"employees", employees},
            {"currencies", currencies}};
    }();
    return reply;
}

// Both sides start every iteration from empty tables, so each times the same inserts.
void emptyCatalogTables(SQLite::Database &db)
{
    for (const char *table : {"products", "inventory_stock", "employees", "currencies"})
        db.exec(std::string("DELETE FROM ") + table);
}

void bindOptional(SQLite::Statement &st, int index, const std::optional<std::string> &value)
{
    if (value)
        st.bind(index, *value);
    else
        st.bind(index);
}

void insertBare(SQLite::Database &db, const Catalog &c)
{
    SQLite::Transaction tx(db);
    SQLite::Statement product(db,
        "INSERT INTO products (id, sku, manufacturer_part_number, "
        "hs_code, description, price_minor, cost_base_minor, "
        "requires_serial) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const ProductRow &p : c.products) {
        product.bind(1, p.id);
        product.bind(2, p.sku);
        bindOptional(product, 3, p.manufacturerPartNumber);
        bindOptional(product, 4, p.hsCode);
        product.bind(5, p.description);
        product.bind(6, p.priceMinor);
        product.bind(7, p.costBaseMinor);
        product.bind(8, p.requiresSerial ? 1 : 0);
        product.exec();
        product.reset();
    }
    SQLite::Statement stock(db,
        "INSERT INTO inventory_stock (product_id, branch_id, quantity, "
        "reorder_threshold) VALUES (?, ?, ?, ?)");
    for (const StockRow &s : c.stock) {
        stock.bind(1, s.productId);
        stock.bind(2, s.branchId);
        stock.bind(3, s.quantity);
        stock.bind(4, s.reorderThreshold);
        stock.exec();
        stock.reset();
    }
    SQLite::Statement employee(
        db, "INSERT INTO employees (id, full_name, role, pin_hash) VALUES (?, ?, ?, ?)");
    for (const EmployeeRow &e : c.employees) {
        employee.bind(1, e.id);
        employee.bind(2, e.fullName);
        employee.bind(3, e.role);
        employee.bind(4, e.pinHash);
        employee.exec();
        employee.reset();
    }
    SQLite::Statement currency(db,
        "INSERT INTO currencies (code, name, is_base, rate_to_base, "
        "minor_unit_digits) VALUES (?, ?, ?, ?, ?)");
    for (const CurrencyRow &cur : c.currencies) {
        currency.bind(1, cur.code);
        currency.bind(2, cur.name);
        currency.bind(3, cur.isBase ? 1 : 0);
        currency.bind(4, cur.rateToBase);
        currency.bind(5, cur.minorUnitDigits);
        currency.exec();
        currency.reset();
    }
    tx.commit();
}

void BM_BareCatalogInsert(benchmark::State &state)
{
    ScratchFiles files;
    SQLite::Database db = openBareDatabase(files.path("bare.sqlite"));
    const Catalog &rows = catalog();
    for (auto _ : state) {
        state.PauseTiming();
        emptyCatalogTables(db);
        state.ResumeTiming();
        insertBare(db, rows);
    }
}

void BM_Hydrate(benchmark::State &state)
{
    ScratchFiles files;
    AppDatabase database(QString::fromStdString(files.path("orvane_pos.sqlite")));
    PosRepository repository(database);
    const Json &reply = bootstrapReply();
    for (auto _ : state) {
        state.PauseTiming();
        await(database.run(emptyCatalogTables));
        Json copy = reply; // hydrate takes the reply over
        state.ResumeTiming();
        await(repository.hydrate(std::move(copy)));
    }
}

// One iteration per repetition: each takes half a second, and many short repetitions give the
// fastest-repetition comparison more chances to catch a quiet moment.
BENCHMARK(BM_BareCatalogInsert)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7);
BENCHMARK(BM_Hydrate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);

} // namespace

int main(int argc, char **argv)
{
    catalog(); // built before any timing starts
    bootstrapReply();
    return runBenchmarksWithBudgets(
        argc, argv, {{"hydrate", "BM_Hydrate", "BM_BareCatalogInsert", 1.5}});
}
