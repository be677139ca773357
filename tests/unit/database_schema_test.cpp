// The file the terminal creates or upgrades: its exact columns, its version, and old files
// brought forward without losing a sale.

#include "data/database.h"
#include "data/search_grams.h"
#include "database_reads.h"
#include "settle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Opens database files through AppDatabase, then inspects them with plain SQLite connections, so
// that the file itself is compared and not only the application's view of it. kExpectedSchema is
// the reference: expectCurrentSchema reads its tables back with tableInfo, then checks the
// version, triggers and indexes. New files come from openThroughApp alone; old ones are built by
// writeOldDatabase from SQL fixtures and upgraded once AppDatabase runs a query. A schema change
// has to be followed here in the expected columns, the version number, the counts and name lists,
// and the range of versions the upgrade test covers.
struct ColumnInfo {
    std::string name;
    std::string type;
    int notNull;
    std::string defaultValue; // "" when the column has none
    // Counted from 1 within the primary key and 0 outside it: inventory_stock has product_id at 1
    // and branch_id at 2.
    int primaryKeyPosition;
    bool operator==(const ColumnInfo &) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and prints each column with it when
// two column lists differ.
void PrintTo(const ColumnInfo &c, std::ostream *os)
{
    *os << c.name << " " << c.type << " notnull=" << c.notNull << " default=" << c.defaultValue
        << " pk=" << c.primaryKeyPosition;
}

// Reads one table's columns in their declared order. SQLite gives no rows for a table that does
// not exist, so a missing table shows up as an empty list and fails the comparison instead of
// throwing.
std::vector<ColumnInfo> tableInfo(SQLite::Database &db, const std::string &table)
{
    std::vector<ColumnInfo> columns;
    SQLite::Statement st(db, "PRAGMA table_info(\"" + table + "\")");
    while (st.executeStep()) {
        columns.push_back({st.getColumn(1).getString(), st.getColumn(2).getString(),
            st.getColumn(3).getInt(), st.getColumn(4).isNull() ? "" : st.getColumn(4).getString(),
            st.getColumn(5).getInt()});
    }
    return columns;
}

using Columns = std::vector<ColumnInfo>;
// Defaults are written as SQLite reports them, with the quotes of a text literal kept:
// rate_to_base has "'1000000'", a text, while quantity has "0", a number. The order of columns
// within a table matters for new files; the order of the tables does not. A table added here also
// raises the table count in expectCurrentSchema.
const std::vector<std::pair<std::string, Columns>> kExpectedSchema = {
    {"products",
        {{"id", "TEXT", 1, "", 1}, {"sku", "TEXT", 1, "", 0},
            {"manufacturer_part_number", "TEXT", 0, "", 0}, {"hs_code", "TEXT", 0, "", 0},
            {"description", "TEXT", 1, "", 0}, {"price_minor", "INTEGER", 1, "", 0},
            {"cost_base_minor", "INTEGER", 1, "", 0}, {"requires_serial", "INTEGER", 1, "0", 0}}},
    {"inventory_stock",
        {{"product_id", "TEXT", 1, "", 1}, {"branch_id", "TEXT", 1, "", 2},
            {"quantity", "INTEGER", 1, "0", 0}, {"reorder_threshold", "INTEGER", 1, "0", 0}}},
    {"employees",
        {{"id", "TEXT", 1, "", 1}, {"full_name", "TEXT", 1, "", 0}, {"role", "TEXT", 1, "", 0},
            {"pin_hash", "TEXT", 1, "", 0}}},
    {"currencies",
        {{"code", "TEXT", 1, "", 1}, {"name", "TEXT", 1, "", 0}, {"is_base", "INTEGER", 1, "0", 0},
            {"rate_to_base", "TEXT", 1, "'1000000'", 0},
            {"minor_unit_digits", "INTEGER", 1, "2", 0}}},
    {"sales",
        {{"id", "TEXT", 1, "", 1}, {"branch_id", "TEXT", 1, "", 0},
            {"terminal_id", "TEXT", 1, "", 0}, {"cashier_id", "TEXT", 1, "", 0},
            {"currency_code", "TEXT", 1, "", 0}, {"total_minor", "INTEGER", 1, "", 0},
            {"tax_minor", "INTEGER", 1, "0", 0}, {"status", "TEXT", 1, "'COMPLETED'", 0},
            {"payment_method", "TEXT", 1, "'CASH'", 0}, {"payments_json", "TEXT", 1, "'[]'", 0},
            {"drawer_session_id", "TEXT", 0, "", 0}, {"fiscal_number", "TEXT", 0, "", 0},
            {"fiscal_qr_url", "TEXT", 0, "", 0}, {"fiscal_status", "TEXT", 0, "", 0},
            {"completed_at", "INTEGER", 1, "", 0}, {"exchange_rate", "TEXT", 1, "'1000000'", 0},
            {"tendered_minor", "INTEGER", 0, "", 0}}},
    {"sale_lines",
        {{"id", "TEXT", 1, "", 1}, {"sale_id", "TEXT", 1, "", 0}, {"product_id", "TEXT", 1, "", 0},
            {"quantity", "INTEGER", 1, "", 0}, {"returned_quantity", "INTEGER", 1, "0", 0},
            {"unit_price_minor", "INTEGER", 1, "", 0},
            {"unit_cost_base_minor", "INTEGER", 1, "", 0}, {"serial_number", "TEXT", 0, "", 0}}},
    {"drawer_sessions",
        {{"id", "TEXT", 1, "", 1}, {"branch_id", "TEXT", 1, "", 0},
            {"terminal_id", "TEXT", 1, "", 0}, {"cashier_id", "TEXT", 1, "", 0},
            {"opening_minor", "INTEGER", 1, "0", 0}, {"closing_minor", "INTEGER", 0, "", 0},
            {"opened_at", "INTEGER", 1, "", 0}, {"closed_at", "INTEGER", 0, "", 0},
            {"status", "TEXT", 1, "'OPEN'", 0}}},
    {"held_sales",
        {{"id", "TEXT", 1, "", 1}, {"label", "TEXT", 1, "", 0}, {"cashier_id", "TEXT", 1, "", 0},
            {"drawer_session_id", "TEXT", 0, "", 0}, {"currency_code", "TEXT", 1, "", 0},
            {"total_minor", "INTEGER", 1, "", 0}, {"payload_json", "TEXT", 1, "", 0},
            {"created_at", "INTEGER", 1, "", 0}}},
    {"outbox_events",
        {{"client_event_id", "TEXT", 1, "", 1}, {"type", "TEXT", 1, "", 0},
            {"payload_json", "TEXT", 1, "", 0}, {"occurred_at", "INTEGER", 1, "", 0},
            {"status", "TEXT", 1, "'PENDING'", 0}, {"retry_count", "INTEGER", 1, "0", 0}}},
    {"sync_cursor", {{"id", "INTEGER", 1, "1", 1}, {"last_server_sequence", "INTEGER", 1, "0", 0}}},
    {"refunds",
        {{"return_id", "TEXT", 1, "", 1}, {"position", "INTEGER", 1, "", 2},
            {"sale_id", "TEXT", 1, "", 0}, {"drawer_session_id", "TEXT", 0, "", 0},
            {"method", "TEXT", 1, "", 0}, {"currency_code", "TEXT", 1, "", 0},
            {"amount_minor", "INTEGER", 1, "", 0}, {"amount_base_minor", "INTEGER", 1, "", 0},
            {"returned_at", "INTEGER", 1, "", 0}}},
    {"pin_throttles",
        {{"pad", "TEXT", 1, "", 1}, {"failures", "INTEGER", 1, "0", 0},
            {"locked_rounds", "INTEGER", 1, "0", 0}, {"last_failure_at", "INTEGER", 0, "", 0},
            {"locked_secs", "INTEGER", 1, "0", 0}}},
    {"sign_in_failures", {{"employee_id", "TEXT", 1, "", 1}, {"failures", "INTEGER", 1, "0", 0}}},
    {"audit_entries",
        {{"sequence", "INTEGER", 1, "", 1}, {"occurred_at", "INTEGER", 1, "", 0},
            {"kind", "TEXT", 1, "", 0}, {"actor", "TEXT", 1, "''", 0},
            {"approver", "TEXT", 0, "", 0}, {"detail", "TEXT", 1, "''", 0}}},
    {"drawer_openings",
        {{"id", "TEXT", 1, "", 1}, {"terminal_id", "TEXT", 1, "", 0},
            {"drawer_session_id", "TEXT", 0, "", 0}, {"cashier_id", "TEXT", 1, "", 0},
            {"approver_id", "TEXT", 1, "", 0}, {"reason", "TEXT", 1, "", 0},
            {"opened_at", "INTEGER", 1, "", 0}}},
};

// Opens the file through AppDatabase (which creates or upgrades it), then inspects it with a
// connection of its own.
void openThroughApp(const QString &path)
{
    // The constructor alone does not touch the file, so a query is needed to have it created or
    // upgraded; which query it is does not matter. The database goes out of scope before the
    // caller inspects the file.
    AppDatabase database(path);
    await(database.pendingOutboxCount());
}

// Works on its own copy, so the shared expected schema keeps its declared order for the exact
// comparisons.
Columns sortedByName(Columns columns)
{
    std::sort(columns.begin(), columns.end(),
        [](const ColumnInfo &a, const ColumnInfo &b) { return a.name < b.name; });
    return columns;
}

// An upgraded file has its added columns at the end of each table, so there only the set of
// columns is compared.
enum class ColumnOrder { exact, any };

// Expects the file to exist already: SQLiteCpp opens read-only by default, so this connection can
// neither create nor upgrade anything and sees only what AppDatabase wrote.
void expectCurrentSchema(const QString &path, ColumnOrder order)
{
    SQLite::Database db(path.toStdString());
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 15);
    // Walks the expected tables only, so a surplus table would go unnoticed here; the table count
    // below catches it. The search tables are left out of that count, as a full-text index brings
    // storage tables of its own.
    for (const auto &[table, columns] : kExpectedSchema) {
        if (order == ColumnOrder::exact)
            EXPECT_EQ(tableInfo(db, table), columns) << table;
        else
            EXPECT_EQ(sortedByName(tableInfo(db, table)), sortedByName(columns)) << table;
    }
    // Beside the primary keys only the refunds of a till, the products' search and their SKUs,
    // the outbox by status and time, and the serials sold are indexed; nothing refers to anything
    // else.
    EXPECT_EQ(
        db.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                      "AND name NOT LIKE 'product_search%' AND name NOT LIKE 'product_grams%'")
            .getInt(),
        15);
    // The audit trail refuses to be rewritten, whatever opens the file; the search follows the
    // products.
    EXPECT_EQ(db.execAndGet("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                            "WHERE type = 'trigger' ORDER BY name)")
                  .getString(),
        "audit_entries_no_DELETE,audit_entries_no_UPDATE,audit_entries_no_overwrite,"
        "product_grams_delete,product_grams_insert,product_grams_update,product_search_delete,"
        "product_search_insert,product_search_update");
    // SQLite's automatic indexes for primary keys are filtered out by name. The inner ORDER BY
    // fixes the order of the joined names, so a new index belongs at its alphabetical place in the
    // expected text.
    EXPECT_EQ(db.execAndGet("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                            "WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex_%' "
                            "ORDER BY name)")
                  .getString(),
        "outbox_events_by_status_and_time,products_by_sku_key,products_with_unusual_sku,"
        "refunds_by_drawer_session,sale_lines_by_serial");
    // Looks for foreign keys in the stored SQL of the whole schema, so a REFERENCES clause in any
    // table would raise the count above 0.
    EXPECT_EQ(
        db.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%REFERENCES%'").getInt(),
        0);
}

// ORVANE_TEST_FIXTURES is a string literal set by the build and joined to the slash at compile
// time. A file that cannot be opened fails the test but does not stop it: the caller then gets an
// empty text.
QString fixture(const char *name)
{
    QFile file(QStringLiteral(ORVANE_TEST_FIXTURES "/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// A database file exactly as the release with the given schema version left it.
void writeOldDatabase(const QString &path, int version)
{
    // The flags are needed because the default mode neither writes nor creates a file.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(fixture("schema_v1.sql").toStdString());
    // The upgrade scripts run in order on top of version 1: version 1 runs none of them, version 6
    // runs those for 2 to 6. Each step builds on the tables the one before it left.
    for (int v = 2; v <= version; ++v)
        db.exec(fixture(("upgrade_v" + std::to_string(v) + ".sql").c_str()).toStdString());
}

TEST(DatabaseSchemaTest, NewFileHasVersionFifteenExactly)
{
    QTemporaryDir dir;
    // Neither folder exists yet, so AppDatabase has to create the whole path before SQLite can
    // create the file.
    const QString path = dir.filePath(QStringLiteral("nested/folder/orvane_pos.sqlite"));
    openThroughApp(path);
    expectCurrentSchema(path, ColumnOrder::exact);
}

// PIN hashes and sales are for the terminal's own user only, on a new install and an old one.
TEST(DatabaseSchemaTest, FileAndFolderAreTheOwnersOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data/orvane_pos.sqlite"));
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Used as a mask, so the owner's bits, and the bits Qt reports for the current user, do not
    // affect the check that group and others have nothing.
    const auto otherBits = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The first pass creates the file and its folder; the second reuses both after loosening their
    // modes, which shows that opening an existing database tightens them again.
    for (const bool existing : {false, true}) {
        if (existing) {
            QFile::setPermissions(
                path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
            // The owner keeps the execute bit, without which the folder could not be entered and
            // the file in it not opened.
            QFile::setPermissions(dir.filePath(QStringLiteral("data")),
                ownerOnly | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther);
        }
        openThroughApp(path);
        EXPECT_EQ(QFile::permissions(path) & otherBits, 0) << existing;
        EXPECT_TRUE(QFile::permissions(path).testFlags(ownerOnly)) << existing;
        EXPECT_EQ(QFile::permissions(dir.filePath(QStringLiteral("data"))) & otherBits, 0)
            << existing;
    }
}

TEST(DatabaseSchemaTest, FileIsOpenedOnFirstQueryOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orvane_pos.sqlite"));
    {
        AppDatabase database(path);
        // Constructing the object must leave the disk alone; the file appears with the first
        // awaited query below.
        EXPECT_FALSE(QFile::exists(path));
        await(allProducts(database));
        EXPECT_TRUE(QFile::exists(path));
    }
}

// SQLite's in-memory database has no folder: the one the process runs in keeps its mode.
TEST(DatabaseSchemaTest, InMemoryDatabaseLeavesTheWorkingFolderAlone)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The process is moved into an empty folder of its own, so that a changed mode or a stray file
    // can be seen without touching the real working folder.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::ExeOther;
    // Group and others get access on purpose: if the owner-only rule for file databases were
    // applied to the current folder, these bits would be gone afterwards.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), shared));
    {
        AppDatabase database(QStringLiteral(":memory:"));
        EXPECT_TRUE(await(allProducts(database)).isEmpty());
    }
    EXPECT_TRUE(QFile::permissions(dir.path()).testFlags(shared));
    // A path taken literally would have left a file called ":memory:" here.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    // The working folder belongs to the whole process, so it is put back for the tests that follow
    // and before the temporary folder is removed.
    QDir::setCurrent(previous);
}

TEST(DatabaseSchemaTest, DefaultFileLivesInApplicationData)
{
    // Only the end is compared, since the folder before it depends on the platform and the user.
    EXPECT_TRUE(AppDatabase::defaultFilePath().endsWith(QStringLiteral("/orvane_pos.sqlite")));
}

// The parameter is the schema version the old file is written with.
class DatabaseUpgradeTest : public testing::TestWithParam<int>
{
};

TEST_P(DatabaseUpgradeTest, KeepsSalesAndFillsNewColumns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orvane_pos.sqlite"));
    writeOldDatabase(path, GetParam());

    AppDatabase database(path);
    // This first query is what upgrades the file, so all the values below are read after the
    // upgrade.
    const std::optional<Sale> sale = await(database.saleById(QStringLiteral("s-1")));
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->totalMinor, 2500);
    EXPECT_EQ(sale->taxMinor, 326);
    EXPECT_EQ(sale->paymentMethod, u"CASH");
    EXPECT_EQ(sale->paymentsJson, u"[]");
    // Optional columns stay empty for an old sale instead of receiving an invented value, whereas
    // payments_json above reads as its default, an empty list.
    EXPECT_EQ(sale->drawerSessionId, std::nullopt);
    EXPECT_EQ(sale->fiscalNumber, std::nullopt);
    EXPECT_EQ(sale->fiscalQrUrl, std::nullopt);
    EXPECT_EQ(sale->fiscalStatus, std::nullopt);
    EXPECT_EQ(sale->completedAt.toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(sale->tenderedMinor, std::nullopt);

    const QList<SaleLine> lines = await(database.linesForSale(QStringLiteral("s-1")));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].quantity, 2);
    EXPECT_EQ(lines[0].returnedQuantity, 0);

    const QList<Product> products = await(allProducts(database));
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products[0].hsCode, std::nullopt);

    // Runs while AppDatabase still has the file open, through a second connection. Added columns
    // may stand last in an upgraded table, hence the comparison without order.
    expectCurrentSchema(path, ColumnOrder::any);
    // The products already there are found by the register's search, by short texts too.
    SQLite::Database db(path.toStdString());
    // The triggers on products act only on later changes, so rows that were there before the
    // search tables existed have to be indexed by the upgrade itself.
    EXPECT_EQ(
        db.execAndGet("SELECT COUNT(*) FROM product_search WHERE product_search MATCH 'MAIZE'")
            .getInt(),
        1);
    // A single letter goes through the separate grams table, with its query built by the same
    // searchGramsQuery helper that the application code provides.
    SQLite::Statement shortText(
        db, "SELECT COUNT(*) FROM product_grams WHERE product_grams MATCH ?");
    shortText.bind(1, searchGramsQuery(QStringLiteral("z")).toStdString());
    ASSERT_TRUE(shortText.executeStep());
    EXPECT_EQ(shortText.getColumn(0).getInt(), 1);
}

// Range leaves out its end, so this runs versions 1 to 14, all those before the current 15. When
// the version rises, the end has to rise with it, or the newest upgrade step goes untested.
INSTANTIATE_TEST_SUITE_P(FromEveryEarlierVersion, DatabaseUpgradeTest, testing::Range(1, 15));

// Before version 7 a sale's rate and a return's refunds lived only in their events; the upgrade
// reads them back, putting each refund in the till that was open when it was handed back.
TEST(DatabaseSchemaTest, UpgradeRecoversRatesAndRefundsFromTheEvents)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orvane_pos.sqlite"));
    writeOldDatabase(path, 6);
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        // The rates are scaled by 1000000: 405 at 13500000 is 5467.5, recorded as 5468. The
        // refund's event gives 130 for both amounts at a rate of 1000000 although it names ZWG,
        // and the last event is not JSON at all, so the upgrade has to get past a payload it
        // cannot read.
        db.exec(R"sql(
            INSERT INTO sales (id, branch_id, terminal_id, cashier_id, currency_code, total_minor,
                payments_json, completed_at)
              VALUES ('s-zwg', 'b-1', 't-1', 'e-1', 'ZWG', 405,
                '[{"method":"CASH","amountMinor":5468}]', 1700000050);
            INSERT INTO drawer_sessions (id, branch_id, terminal_id, cashier_id, opened_at)
              VALUES ('till-1', 'b-1', 't-1', 'e-1', 1700000000);
            INSERT INTO outbox_events (client_event_id, type, payload_json, occurred_at) VALUES
              ('e-1', 'SALE_COMPLETED', '{"saleId":"s-zwg","payments":[{"method":"CASH",
                "currencyCode":"ZWG","amountMinor":"5468","amountBaseMinor":"405",
                "exchangeRate":"13500000"}]}', 1700000050),
              ('e-2', 'SALE_RETURNED', '{"returnId":"r-1","originalSaleId":"s-zwg",
                "refundPayments":[{"method":"CASH","currencyCode":"ZWG","amountMinor":"130",
                "amountBaseMinor":"130","exchangeRate":"1000000"}]}', 1700000100),
              ('e-3', 'SALE_RETURNED', 'not json', 1700000200);
        )sql");
    }

    AppDatabase database(path);
    EXPECT_EQ(await(database.saleById(QStringLiteral("s-zwg")))->exchangeRate, u"13500000");
    // A sale without another rate to recover reads as 1000000, the column's default.
    EXPECT_EQ(await(database.saleById(QStringLiteral("s-1")))->exchangeRate, u"1000000");
    // The refund is expected in the sale's currency at the sale's own rate: 130 * 13500000 /
    // 1000000 = 1755, with 130 kept as the base amount. Its till is till-1, opened at 1700000000,
    // before the return at 1700000100. The unreadable event adds no second refund.
    EXPECT_EQ(await(database.refundsForDrawerSession(QStringLiteral("till-1"))),
        QList<Refund>{(Refund{.returnId = QStringLiteral("r-1"),
            .position = 0,
            .saleId = QStringLiteral("s-zwg"),
            .drawerSessionId = QStringLiteral("till-1"),
            .method = QStringLiteral("CASH"),
            .currencyCode = QStringLiteral("ZWG"),
            .amountMinor = 1755,
            .amountBaseMinor = 130,
            .returnedAt = QDateTime::fromSecsSinceEpoch(1700000100)})});
}

// A pad locked when the file is upgraded stays locked for what was left of its lock: it was kept
// as the moment it ends, and is now kept as its start and its length.
TEST(DatabaseSchemaTest, UpgradeKeepsAPadLockAsItsStartAndLength)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orvane_pos.sqlite"));
    writeOldDatabase(path, 12);
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        // One pad is locked until 1700000060; the other has three failures and no lock, so the
        // conversion of NULL is covered too.
        db.exec("INSERT INTO pin_throttles (pad, failures, locked_rounds, locked_until) VALUES "
                "('sign-in', 0, 2, 1700000060), ('approval', 3, 0, NULL)");
    }
    openThroughApp(path);
    SQLite::Database db(path.toStdString());
    // Joining NULL to a text gives NULL, and group_concat skips NULLs, so without ifnull the
    // unlocked pad would vanish from the result. For the locked pad, start and length add up to
    // the old end: 1700000000 + 60 = 1700000060.
    EXPECT_EQ(db.execAndGet("SELECT group_concat(pad || ' ' || failures || ' ' || locked_rounds "
                            "|| ' ' || ifnull(last_failure_at, '-') || ' ' || locked_secs, ', ') "
                            "FROM (SELECT * FROM pin_throttles ORDER BY pad)")
                  .getString(),
        "approval 3 0 - 0, sign-in 0 2 1700000000 60");
}

} // namespace
