// Catalog hydration of a large tenant (100,000 products and stock rows by default, or the count
// given as --products=N; 200 employees) from the reply's text against a bare prepared-statement
// insert loop of the same rows, already in memory, in one transaction.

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
#include <string_view>
#include <vector>

namespace {

// Builds one set of synthetic rows and gives it to two timed writers: one binds the structs
// straight into prepared statements, the other hands the repository the same rows as JSON text.
// Rows and text are each built once, on first use, and then shared by all repetitions, so the
// product count has to be settled before either is first asked for. The main function therefore
// reads its option, builds both, and only then starts the benchmarks. The run passes or fails on
// the ratio between the two writers' fastest repetitions.
struct ProductRow {
    std::string id, sku;
    // An empty value becomes a JSON null in the reply and a bound NULL in the bare insert, so both
    // sides carry the same gaps.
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

// Read once, when the rows are first built; a change after that has no effect on the rows or the
// reply.
int productCount = 100000;

// The rows live in a function-local static, so the first call does all the work and the returned
// reference stays valid until the process ends.
const Catalog &catalog()
{
    static const Catalog rows = [] {
        Catalog c;
        for (int i = 0; i < productCount; ++i) {
            const std::string n = std::to_string(i);
            // The remainders vary the rows while keeping every run identical. Product 0 has
            // neither optional code and requires a serial, product 1 has both codes, and product 2
            // has only the part number. Prices cycle through 100 to 9099, and one product in 50
            // requires a serial.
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
        // Every tenth employee, starting with number 0, is a supervisor: 20 of the 200.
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

// Appends `"name":[...]` with one element per row, written out one at a time: a document of a
// million products would not fit beside the rows.
template <typename Row, typename ToJson>
void appendArray(std::string &text, const char *name, const std::vector<Row> &rows, ToJson toJson)
{
    // The caller starts the text with a lone "{", so a size of 1 means no array has been written
    // yet and no comma is due. Each later array finds a longer text and puts a comma first. The
    // caller also adds the closing brace.
    text += std::string(text.size() > 1 ? "," : "") + "\"" + name + "\":[";
    for (std::size_t i = 0; i < rows.size(); ++i)
        text += (i ? "," : "") + toJson(rows[i]).dump();
    text += ']';
}

// The same rows as the back office sends them.
const QByteArray &bootstrapReply()
{
    static const QByteArray reply = [] {
        const Catalog &c = catalog();
        std::string text = "{";
        appendArray(text, "products", c.products, [](const ProductRow &p) {
            // The two amounts travel as decimal strings, so product 0 has "priceMinor":"100",
            // while the stock quantities below stay JSON numbers.
            return Json{{"id", p.id}, {"sku", p.sku},
                {"manufacturerPartNumber",
                    p.manufacturerPartNumber ? Json(*p.manufacturerPartNumber) : Json(nullptr)},
                {"hsCode", p.hsCode ? Json(*p.hsCode) : Json(nullptr)},
                {"description", p.description}, {"priceMinor", std::to_string(p.priceMinor)},
                {"costBaseMinor", std::to_string(p.costBaseMinor)},
                {"requiresSerial", p.requiresSerial}};
        });
        appendArray(text, "stock", c.stock, [](const StockRow &s) {
            return Json{{"productId", s.productId}, {"branchId", s.branchId},
                {"quantity", s.quantity}, {"reorderThreshold", s.reorderThreshold}};
        });
        appendArray(text, "employees", c.employees, [](const EmployeeRow &e) {
            return Json{
                {"id", e.id}, {"fullName", e.fullName}, {"role", e.role}, {"pinHash", e.pinHash}};
        });
        appendArray(text, "currencies", c.currencies, [](const CurrencyRow &cur) {
            return Json{{"code", cur.code}, {"name", cur.name}, {"isBase", cur.isBase},
                {"rateToBase", cur.rateToBase}, {"minorUnitDigits", cur.minorUnitDigits}};
        });
        return QByteArray::fromStdString(text + "}");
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
    // Resetting a statement keeps its old bindings, so an absent value has to be bound as NULL
    // explicitly. Without that, product 3, which has no part number, would be stored with "MPN-2"
    // from the row before it.
    if (value)
        st.bind(index, *value);
    else
        st.bind(index);
}

void insertBare(SQLite::Database &db, const Catalog &c)
{
    // One transaction spans all four tables, which spares a commit per row. If an insert throws,
    // the transaction's destructor rolls everything back.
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
        // A statement that has run must be reset before new values can be bound to it for the next
        // row.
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
    // Declared before the database so that it is destroyed after it: the connection closes before
    // its folder is removed.
    ScratchFiles files;
    SQLite::Database db = openBareDatabase(files.path("bare.sqlite"));
    const Catalog &rows = catalog();
    for (auto _ : state) {
        // Emptying the tables is kept off the clock, leaving only the inserts and their commit in
        // the measured time.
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
    for (auto _ : state) {
        state.PauseTiming();
        await(database.run(emptyCatalogTables));
        state.ResumeTiming();
        // The text was already built in main, so the timed call covers the hydration and not the
        // making of the reply.
        await(repository.hydrate(bootstrapReply())); // shared, not copied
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
    // Our own option, taken out before the benchmark library reads the rest.
    std::vector<char *> args(argv, argv + argc);
    const std::string_view productsOption = "--products=";
    for (auto arg = args.begin(); arg != args.end(); ++arg) {
        if (std::string_view(*arg).starts_with(productsOption)) {
            // Skips the prefix and parses the rest: "--products=5000" gives 5000.
            productCount = std::stoi(*arg + productsOption.size());
            // Left in place, the option would be reported as unrecognized and the run would end
            // with 2. Erasing invalidates the iterator, hence the break; only the first such
            // option is taken out.
            args.erase(arg);
            break;
        }
    }
    catalog(); // built before any timing starts
    bootstrapReply();
    // The names must match the registered functions, because a name without a measurement makes
    // its check be skipped. With a fastest bare insert of 500 ms, a fastest hydration of 600 ms is
    // a ratio of 1.2 and still passes, while 650 ms gives 1.3 and the exit code 1.
    return runBenchmarksWithBudgets(
        int(args.size()), args.data(), {{"hydrate", "BM_Hydrate", "BM_BareCatalogInsert", 1.2}});
}
