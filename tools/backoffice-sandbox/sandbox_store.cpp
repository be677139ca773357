/*
 * Keeps the state of a test back office in one SQLite database: the seeded catalog, paired
 * terminals, manager tokens, the event log and the sales derived from it. Seeding comes first,
 * because activation and the tenant and branch lookups throw without a tenant or branch row.
 * Terminals then trade an activation code for a token, fetch the bootstrap document and post
 * events, which change sales and stock. Methods that use the connection lock m_mutex, except the
 * helpers readTenant, readHomeBranch and applyEffects, which run under their caller's lock. The
 * bootstrap text is cached in memory and dropped when an event is applied.
 */
#include "sandbox_store.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

// The INSERT statements below mostly bind by position, so a column added or moved here has to be
// matched there. IF NOT EXISTS leaves a table in an existing file as it is, so a changed
// definition only shows up in a new database. Amounts are integers in minor units, flags are 0 or
// 1, and the exchange rate stays text so that no rounding creeps in. A NULL terminal_id marks an
// unused activation code, and a NULL fiscal_number a sale that has not been numbered.
const char *const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS tenant (
    id TEXT PRIMARY KEY, company_name TEXT NOT NULL, tax_number TEXT NOT NULL,
    address TEXT NOT NULL, phone TEXT NOT NULL, logo_data_url TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS branches (
    id TEXT PRIMARY KEY, name TEXT NOT NULL, code TEXT NOT NULL, address TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS products (
    id TEXT PRIMARY KEY, sku TEXT NOT NULL UNIQUE, manufacturer_part_number TEXT, hs_code TEXT,
    description TEXT NOT NULL, price_minor INTEGER NOT NULL, cost_base_minor INTEGER NOT NULL,
    requires_serial INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS stock (
    product_id TEXT NOT NULL, branch_id TEXT NOT NULL, quantity INTEGER NOT NULL,
    reorder_threshold INTEGER NOT NULL, PRIMARY KEY (product_id, branch_id));
CREATE TABLE IF NOT EXISTS employees (
    id TEXT PRIMARY KEY, full_name TEXT NOT NULL, role TEXT NOT NULL, pin_hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS currencies (
    code TEXT PRIMARY KEY, name TEXT NOT NULL, is_base INTEGER NOT NULL,
    rate_to_base TEXT NOT NULL, minor_unit_digits INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS activation_codes (code TEXT PRIMARY KEY, terminal_id TEXT);
CREATE TABLE IF NOT EXISTS terminals (
    id TEXT PRIMARY KEY, branch_id TEXT NOT NULL, name TEXT NOT NULL, token TEXT NOT NULL UNIQUE,
    activated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS manager_tokens (
    token TEXT PRIMARY KEY, email TEXT NOT NULL, issued_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS events (
    client_event_id TEXT PRIMARY KEY, type TEXT NOT NULL, terminal_id TEXT NOT NULL,
    branch_id TEXT NOT NULL, occurred_at TEXT NOT NULL, payload TEXT NOT NULL,
    applied_at TEXT NOT NULL, applied_count INTEGER NOT NULL, received_count INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sales (
    id TEXT PRIMARY KEY, branch_id TEXT NOT NULL, terminal_id TEXT NOT NULL,
    status TEXT NOT NULL, fiscal_number TEXT);
)sql";

// Returns two lowercase hex digits per byte, so 24 bytes give 48 characters. Throws rather than
// return predictable text when OpenSSL cannot deliver.
std::string randomHex(std::size_t bytes)
{
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw std::runtime_error("no random bytes available");
    std::string text;
    // Room for two digits and the terminating zero that snprintf writes.
    char digits[3];
    for (unsigned char byte : buffer) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// Builds a random UUID from 32 hex digits, grouped 8-4-4-4-12, after overwriting the two digits
// that carry version and variant.
std::string newUuid()
{
    std::string hex = randomHex(16);
    hex[12] = '4'; // version 4
    // Keeps the low two bits of the random digit and maps them to 8, 9, a or b: the digit e is 14,
    // 14 & 3 is 2, and the result is a.
    hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) & 3]; // RFC 4122 variant
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-'
        + hex.substr(16, 4) + '-' + hex.substr(20);
}

// UTC time in whole seconds, so two events within the same second get equal stamps. Readers that
// need arrival order sort by rowid instead.
std::string nowIso()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    // The reentrant form fills a local struct, whereas gmtime shares one static buffer between
    // threads.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Binds SQL NULL for an absent value. The explicit NULL matters in a reused statement: reset()
// keeps old bindings, so skipping the call would give this row the previous row's value.
void bindOptional(SQLite::Statement &statement, int index, const std::optional<std::string> &value)
{
    if (value)
        statement.bind(index, *value);
    else
        statement.bind(index);
}

// The reverse of bindOptional: a NULL column becomes JSON null, which keeps it distinct from an
// empty string.
Json optionalText(const SQLite::Column &column)
{
    return column.isNull() ? Json() : Json(column.getString());
}

} // namespace

SandboxStore::SandboxStore(const std::string &file)
    : m_db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX)
{
    // A test back office: fast commits matter more than surviving a power cut.
    m_db.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    // Runs on each open; on a database that already has the tables it changes nothing.
    m_db.exec(kSchema);
}

// One tenant row is proof of a full seed, because seed() commits the tenant together with
// everything else or not at all.
bool SandboxStore::isSeeded()
{
    std::lock_guard lock(m_mutex);
    return m_db.execAndGet("SELECT COUNT(*) FROM tenant").getInt64() > 0;
}

// Fills an empty store in one transaction; an exception on the way, such as a duplicate SKU, rolls
// everything back. The order within each vector is kept as rowid order, which later decides how
// the bootstrap lists its rows and which branch is the home branch: the first one given.
void SandboxStore::seed(const SeedData &data)
{
    std::lock_guard lock(m_mutex);
    SQLite::Transaction transaction(m_db);
    const TenantRecord &t = data.tenant;
    SQLite::Statement tenant(m_db, "INSERT INTO tenant VALUES (?, ?, ?, ?, ?, ?)");
    tenant.bind(1, t.id);
    tenant.bind(2, t.companyName);
    tenant.bind(3, t.taxNumber);
    tenant.bind(4, t.address);
    tenant.bind(5, t.phone);
    tenant.bind(6, t.logoDataUrl);
    tenant.exec();

    SQLite::Statement branch(m_db, "INSERT INTO branches VALUES (?, ?, ?, ?)");
    for (const BranchRecord &b : data.branches) {
        branch.bind(1, b.id);
        branch.bind(2, b.name);
        branch.bind(3, b.code);
        branch.bind(4, b.address);
        branch.exec();
        // SQLite refuses new bindings on a statement that has been stepped until it is reset, so
        // each loop here ends with a reset.
        branch.reset();
    }

    SQLite::Statement product(m_db, "INSERT INTO products VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const ProductRecord &p : data.products) {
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

    SQLite::Statement stock(m_db, "INSERT INTO stock VALUES (?, ?, ?, ?)");
    for (const StockRecord &s : data.stock) {
        stock.bind(1, s.productId);
        stock.bind(2, s.branchId);
        stock.bind(3, s.quantity);
        stock.bind(4, s.reorderThreshold);
        stock.exec();
        stock.reset();
    }

    SQLite::Statement employee(m_db, "INSERT INTO employees VALUES (?, ?, ?, ?)");
    for (const EmployeeRecord &e : data.employees) {
        employee.bind(1, e.id);
        employee.bind(2, e.fullName);
        employee.bind(3, e.role);
        employee.bind(4, e.pinHash);
        employee.exec();
        employee.reset();
    }

    SQLite::Statement currency(m_db, "INSERT INTO currencies VALUES (?, ?, ?, ?, ?)");
    for (const CurrencyRecord &c : data.currencies) {
        currency.bind(1, c.code);
        currency.bind(2, c.name);
        currency.bind(3, c.isBase ? 1 : 0);
        currency.bind(4, c.rateToBase);
        currency.bind(5, c.minorUnitDigits);
        currency.exec();
        currency.reset();
    }
    transaction.commit();
}

// Codes already present are skipped, so repeating a list at startup neither fails nor makes a used
// code available again: its terminal_id stays set.
void SandboxStore::addActivationCodes(const std::vector<std::string> &codes)
{
    std::lock_guard lock(m_mutex);
    SQLite::Statement insert(m_db, "INSERT OR IGNORE INTO activation_codes (code) VALUES (?)");
    for (const std::string &code : codes) {
        insert.bind(1, code);
        insert.exec();
        insert.reset();
    }
}

// Trades an unused code for a new terminal at the home branch and returns what the terminal needs
// to start working. An unknown code and a used one both give nullopt. Creating the terminal and
// marking the code happen in one transaction, so a code cannot be spent without its terminal
// existing, nor a terminal exist while its code is still open.
std::optional<Json> SandboxStore::activate(const std::string &code)
{
    std::lock_guard lock(m_mutex);
    SQLite::Transaction transaction(m_db);
    SQLite::Statement unused(m_db,
        "SELECT 1 FROM activation_codes WHERE code = ? AND "
        "terminal_id IS NULL");
    unused.bind(1, code);
    // Leaving here destroys the uncommitted transaction, which rolls it back; nothing has been
    // written yet.
    if (!unused.executeStep())
        return std::nullopt;

    // The unlocked variant, since homeBranch() would try to take m_mutex a second time.
    const BranchRecord branch = readHomeBranch();
    const std::string &branchId = branch.id;
    SQLite::Statement count(m_db, "SELECT COUNT(*) FROM terminals WHERE branch_id = ?");
    count.bind(1, branchId);
    count.executeStep();
    // Numbers by count: with two terminals at the branch the new one is "Till 3". This relies on
    // terminals not being deleted.
    const std::string name = "Till " + std::to_string(count.getColumn(0).getInt64() + 1);

    const std::string terminalId = newUuid();
    // The plain token goes to the terminal in the reply and is what terminalForToken later looks
    // up.
    const std::string token = "trm_" + randomHex(24);
    SQLite::Statement insert(m_db, "INSERT INTO terminals VALUES (?, ?, ?, ?, ?)");
    insert.bind(1, terminalId);
    insert.bind(2, branchId);
    insert.bind(3, name);
    insert.bind(4, token);
    insert.bind(5, nowIso());
    insert.exec();
    SQLite::Statement use(m_db, "UPDATE activation_codes SET terminal_id = ? WHERE code = ?");
    use.bind(1, terminalId);
    use.bind(2, code);
    use.exec();
    transaction.commit();

    const TenantRecord tenant = readTenant();
    return Json{
        {"terminalToken", token},
        {"tenantId", tenant.id},
        {"branchId", branchId},
        {"terminalId", terminalId},
        {"terminal", {{"id", terminalId}, {"name", name}}},
        {"tenant",
            {{"id", tenant.id}, {"companyName", tenant.companyName},
                {"taxNumber", tenant.taxNumber}, {"address", tenant.address},
                {"phone", tenant.phone}}},
        {"store",
            {{"id", branchId}, {"name", branch.name}, {"code", branch.code},
                {"address", branch.address}}},
    };
}

// Resolves a token to its terminal, branch and tenant ids, or nullopt if no terminal holds it. The
// join has no condition linking the tables because the store holds a single tenant; without a
// tenant row even a known token finds nothing.
std::optional<TerminalIdentity> SandboxStore::terminalForToken(const std::string &token)
{
    std::lock_guard lock(m_mutex);
    SQLite::Statement query(m_db,
        "SELECT terminals.id, terminals.branch_id, tenant.id "
        "FROM terminals, tenant WHERE terminals.token = ?");
    query.bind(1, token);
    if (!query.executeStep())
        return std::nullopt;
    return TerminalIdentity{query.getColumn(0).getString(), query.getColumn(1).getString(),
        query.getColumn(2).getString()};
}

// Adds a row on each call, so one email can hold several tokens and earlier ones keep working
// after a new login.
std::string SandboxStore::issueManagerToken(const std::string &email)
{
    std::lock_guard lock(m_mutex);
    const std::string token = "mgr_" + randomHex(24);
    SQLite::Statement insert(m_db, "INSERT INTO manager_tokens VALUES (?, ?, ?)");
    insert.bind(1, token);
    insert.bind(2, email);
    insert.bind(3, nowIso());
    insert.exec();
    return token;
}

// Returns the email the token was issued to, or nullopt for an unknown token.
std::optional<std::string> SandboxStore::managerForToken(const std::string &token)
{
    std::lock_guard lock(m_mutex);
    SQLite::Statement query(m_db, "SELECT email FROM manager_tokens WHERE token = ?");
    query.bind(1, token);
    if (!query.executeStep())
        return std::nullopt;
    return query.getColumn(0).getString();
}

namespace {

// Appends `"name":[...]`, each row written out as soon as it is read: a document of the whole
// catalog would take seconds and gigabytes at a million products.
template <typename WriteRow>
void appendArray(std::string &text, const char *name, SQLite::Statement &rows, WriteRow row)
{
    // The name is written without JSON escaping, so it must be a plain literal. The caller
    // supplies the commas between arrays.
    text += '"';
    text += name;
    text += "\":[";
    bool first = true;
    while (rows.executeStep()) {
        if (!first)
            text += ',';
        first = false;
        text += row(rows).dump();
    }
    text += ']';
}

} // namespace

// Returns the whole bootstrap document as text, built at most once until an event is applied or
// the extras change. The shared pointer lets a caller go on sending the old text after the cache
// has been dropped or replaced, and the text is const because several replies may share it.
std::shared_ptr<const std::string> SandboxStore::bootstrapReply(const Json &extras)
{
    std::lock_guard lock(m_mutex);
    // The extras are part of the text, so a cached copy only fits if they compare equal.
    if (m_bootstrap && m_bootstrapExtras == extras)
        return m_bootstrap;
    std::string text = "{";
    SQLite::Statement productRows(m_db,
        "SELECT id, sku, manufacturer_part_number, hs_code, "
        "description, price_minor, cost_base_minor, "
        "requires_serial FROM products ORDER BY rowid");
    // Amounts go out as decimal strings here, 1250 as "1250", whereas branchProducts sends them as
    // numbers. Stock quantities below stay numbers.
    appendArray(text, "products", productRows, [](SQLite::Statement &row) {
        return Json{
            {"id", row.getColumn(0).getString()},
            {"sku", row.getColumn(1).getString()},
            {"manufacturerPartNumber", optionalText(row.getColumn(2))},
            {"hsCode", optionalText(row.getColumn(3))},
            {"description", row.getColumn(4).getString()},
            {"priceMinor", std::to_string(row.getColumn(5).getInt64())},
            {"costBaseMinor", std::to_string(row.getColumn(6).getInt64())},
            {"requiresSerial", row.getColumn(7).getInt() != 0},
        };
    });

    text += ',';
    SQLite::Statement stockRows(m_db,
        "SELECT product_id, branch_id, quantity, reorder_threshold "
        "FROM stock ORDER BY rowid");
    appendArray(text, "stock", stockRows, [](SQLite::Statement &row) {
        return Json{
            {"productId", row.getColumn(0).getString()},
            {"branchId", row.getColumn(1).getString()},
            {"quantity", row.getColumn(2).getInt64()},
            {"reorderThreshold", row.getColumn(3).getInt64()},
        };
    });

    text += ',';
    SQLite::Statement employeeRows(m_db,
        "SELECT id, full_name, role, pin_hash FROM employees "
        "ORDER BY rowid");
    appendArray(text, "employees", employeeRows, [](SQLite::Statement &row) {
        return Json{
            {"id", row.getColumn(0).getString()},
            {"fullName", row.getColumn(1).getString()},
            {"role", row.getColumn(2).getString()},
            {"pinHash", row.getColumn(3).getString()},
        };
    });

    text += ',';
    SQLite::Statement currencyRows(m_db,
        "SELECT code, name, is_base, rate_to_base, "
        "minor_unit_digits FROM currencies ORDER BY rowid");
    appendArray(text, "currencies", currencyRows, [](SQLite::Statement &row) {
        return Json{
            {"code", row.getColumn(0).getString()},
            {"name", row.getColumn(1).getString()},
            {"isBase", row.getColumn(2).getInt() != 0},
            {"rateToBase", row.getColumn(3).getString()},
            {"minorUnitDigits", row.getColumn(4).getInt()},
        };
    });

    // Extras become top-level members beside the four arrays, so their names must differ from
    // those. The leading comma is right even for the first, as the arrays are written even when
    // empty. Json(name).dump() adds the quotes and escapes the name.
    for (const auto &[name, value] : extras.items())
        text += ',' + Json(name).dump() + ':' + value.dump();
    text += '}';
    m_bootstrap = std::make_shared<const std::string>(std::move(text));
    // Stored together with the text, as the next call compares against it.
    m_bootstrapExtras = extras;
    return m_bootstrap;
}

TenantRecord SandboxStore::tenant()
{
    std::lock_guard lock(m_mutex);
    return readTenant();
}

// Expects m_mutex to be held, so that activate can call it under its own lock. Throws on an
// unseeded store.
TenantRecord SandboxStore::readTenant()
{
    SQLite::Statement query(m_db,
        "SELECT id, company_name, tax_number, address, phone, "
        "logo_data_url FROM tenant");
    if (!query.executeStep())
        throw std::runtime_error("the sandbox has no tenant");
    return {query.getColumn(0).getString(), query.getColumn(1).getString(),
        query.getColumn(2).getString(), query.getColumn(3).getString(),
        query.getColumn(4).getString(), query.getColumn(5).getString()};
}

BranchRecord SandboxStore::homeBranch()
{
    std::lock_guard lock(m_mutex);
    return readHomeBranch();
}

// The home branch is the one inserted first. Expects m_mutex to be held and throws if there are no
// branches.
BranchRecord SandboxStore::readHomeBranch()
{
    SQLite::Statement query(m_db,
        "SELECT id, name, code, address FROM branches ORDER BY rowid "
        "LIMIT 1");
    if (!query.executeStep())
        throw std::runtime_error("the sandbox has no branch");
    return {query.getColumn(0).getString(), query.getColumn(1).getString(),
        query.getColumn(2).getString(), query.getColumn(3).getString()};
}

// Applies a terminal's event once, however often it is sent. Posted three times, an event gives
// APPLIED, DUPLICATE, DUPLICATE, and its row ends with received_count 3 and applied_count 1.
// Effects and log row share a transaction, so a missing field, which makes at() throw, leaves
// neither behind.
ApplyResult SandboxStore::applyEvent(const Json &envelope)
{
    std::lock_guard lock(m_mutex);
    SQLite::Transaction transaction(m_db);
    const std::string id = envelope.at("clientEventId").get<std::string>();
    SQLite::Statement seen(m_db,
        "UPDATE events SET received_count = received_count + 1 "
        "WHERE client_event_id = ?");
    seen.bind(1, id);
    // The update doubles as the lookup: exec() returns the number of changed rows, zero for a new
    // id. The commit is needed to keep the raised counter.
    if (seen.exec() > 0) {
        transaction.commit();
        return {"DUPLICATE", {}};
    }

    const std::string type = envelope.at("type").get<std::string>();
    const Json &payload = envelope.at("payload");
    if (type == "SALE_COMPLETED") {
        SQLite::Statement sale(m_db, "SELECT 1 FROM sales WHERE id = ?");
        sale.bind(1, payload.at("saleId").get<std::string>());
        // A different event id carrying a known sale id would otherwise move stock twice. The
        // rejection is not logged, so sending the same event again is judged afresh rather than
        // answered as DUPLICATE.
        if (sale.executeStep())
            return {"REJECTED",
                "sale " + payload.at("saleId").get<std::string>()
                    + " was already recorded by another event"};
    }
    applyEffects(type, payload);

    // The trailing 1, 1 starts applied_count and received_count, counting this first delivery.
    SQLite::Statement insert(m_db, "INSERT INTO events VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1)");
    insert.bind(1, id);
    insert.bind(2, type);
    insert.bind(3, envelope.at("terminalId").get<std::string>());
    insert.bind(4, envelope.at("branchId").get<std::string>());
    insert.bind(5, envelope.at("occurredAt").get<std::string>());
    insert.bind(6, payload.dump());
    insert.bind(7, nowIso());
    insert.exec();
    transaction.commit();
    return {"APPLIED", {}};
}

// Carries out an event's changes to sales and stock inside applyEvent's transaction and under its
// lock. That lock is held until after the commit, so no bootstrap can be rebuilt from the old
// stock once the cache is dropped.
void SandboxStore::applyEffects(const std::string &type, const Json &payload)
{
    m_bootstrap.reset(); // the stock it shows may move
    // Stock follows the sales and returns, so the next bootstrap shows what was sold.
    auto moveStock = [&](std::int64_t sign) {
        // The sign turns line quantities into stock changes: a sale of 3 adds -3, a return of 3
        // adds +3. A product with no stock row at the branch matches nothing, and no row is
        // created for it.
        SQLite::Statement update(m_db,
            "UPDATE stock SET quantity = quantity + ? "
            "WHERE product_id = ? AND branch_id = ?");
        for (const Json &line : payload.at("lines")) {
            update.bind(1, sign * line.at("quantity").get<std::int64_t>());
            update.bind(2, line.at("productId").get<std::string>());
            update.bind(3, payload.at("branchId").get<std::string>());
            update.exec();
            update.reset();
        }
    };
    if (type == "SALE_COMPLETED") {
        SQLite::Statement insert(m_db, "INSERT INTO sales VALUES (?, ?, ?, 'COMPLETED', NULL)");
        insert.bind(1, payload.at("saleId").get<std::string>());
        insert.bind(2, payload.at("branchId").get<std::string>());
        insert.bind(3, payload.at("terminalId").get<std::string>());
        insert.exec();
        moveStock(-1);
    } else if (type == "SALE_RETURNED") {
        SQLite::Statement update(m_db, "UPDATE sales SET status = ? WHERE id = ?");
        update.bind(1, payload.contains("isPartial") ? "PARTIALLY_RETURNED" : "RETURNED");
        update.bind(2, payload.at("originalSaleId").get<std::string>());
        update.exec();
        moveStock(+1);
    }
    // Till events are kept in the event log only.
}

// Reports one entry per requested id, in the order given. With fiscalize set, known sales without
// a number get one now and keep it on later calls. With it unset, entries are PENDING even for
// sales numbered earlier, which lets a caller imitate a fiscal service that has not answered.
// Unknown ids are PENDING too and are never given a number.
Json SandboxStore::fiscalStatus(
    const std::vector<std::string> &saleIds, bool fiscalize, const std::string &verifyUrl)
{
    std::lock_guard lock(m_mutex);
    SQLite::Transaction transaction(m_db);
    SQLite::Statement read(m_db, "SELECT fiscal_number FROM sales WHERE id = ?");
    SQLite::Statement assign(m_db, "UPDATE sales SET fiscal_number = ? WHERE id = ?");
    SQLite::Statement issued(m_db, "SELECT COUNT(*) FROM sales WHERE fiscal_number IS NOT NULL");
    Json reply = Json::array();
    for (const std::string &id : saleIds) {
        read.bind(1, id);
        const bool known = read.executeStep();
        std::optional<std::string> number;
        if (known && !read.getColumn(0).isNull())
            number = read.getColumn(0).getString();
        // The value has been copied into number, so the statement can be released for the next id.
        read.reset();
        if (known && fiscalize && !number) {
            issued.executeStep();
            char text[32];
            // The next number is the count of numbered sales plus one: with two issued, the third
            // is FS-00000003. It holds because numbers are not removed once assigned.
            std::snprintf(text, sizeof text, "FS-%08lld",
                static_cast<long long>(issued.getColumn(0).getInt64() + 1));
            // Without the reset the next step would not run the count again, and a second sale in
            // the same call would miss the number just assigned.
            issued.reset();
            number = text;
            assign.bind(1, *number);
            assign.bind(2, id);
            assign.exec();
            assign.reset();
        }
        if (fiscalize && number) {
            reply.push_back({{"saleId", id}, {"fiscalNumber", *number},
                {"qrUrl", verifyUrl + "?fiscalNumber=" + *number}, {"status", "FISCALIZED"}});
        } else {
            reply.push_back({{"saleId", id}, {"fiscalNumber", nullptr}, {"qrUrl", nullptr},
                {"status", "PENDING"}});
        }
    }
    transaction.commit();
    return reply;
}

// Lists the whole catalog with one branch's stock. The branch condition sits in the ON clause
// rather than a WHERE, so products the branch has no stock row for still appear, with quantity and
// threshold 0.
Json SandboxStore::branchProducts(const std::string &branchId)
{
    std::lock_guard lock(m_mutex);
    SQLite::Statement query(m_db,
        "SELECT p.id, p.sku, p.description, p.price_minor, "
        "p.cost_base_minor, p.requires_serial, s.quantity, "
        "s.reorder_threshold FROM products p LEFT JOIN stock s "
        "ON s.product_id = p.id AND s.branch_id = ? ORDER BY p.rowid");
    query.bind(1, branchId);
    Json products = Json::array();
    while (query.executeStep()) {
        products.push_back({
            {"id", query.getColumn(0).getString()},
            {"sku", query.getColumn(1).getString()},
            {"description", query.getColumn(2).getString()},
            {"price_minor", query.getColumn(3).getInt64()},
            {"cost_minor", query.getColumn(4).getInt64()},
            {"requires_serial", query.getColumn(5).getInt() != 0},
            {"quantity", query.getColumn(6).isNull() ? 0 : query.getColumn(6).getInt64()},
            {"reorder_threshold", query.getColumn(7).isNull() ? 0 : query.getColumn(7).getInt64()},
        });
    }
    return products;
}

// Employees in seeding order. The PIN hash is left out, unlike in the bootstrap, and active is a
// constant, as the table has no such column.
Json SandboxStore::staff()
{
    std::lock_guard lock(m_mutex);
    SQLite::Statement query(m_db, "SELECT id, full_name, role FROM employees ORDER BY rowid");
    Json staff = Json::array();
    while (query.executeStep()) {
        staff.push_back(
            {{"id", query.getColumn(0).getString()}, {"fullName", query.getColumn(1).getString()},
                {"role", query.getColumn(2).getString()}, {"active", true}});
    }
    return staff;
}

// Maps each logged event id to its applied_count. Duplicates raise only received_count, so a test
// can check that a resent event took effect once.
Json SandboxStore::appliedCounts()
{
    std::lock_guard lock(m_mutex);
    SQLite::Statement query(m_db,
        "SELECT client_event_id, applied_count FROM events "
        "ORDER BY rowid");
    Json counts = Json::object();
    while (query.executeStep())
        counts[query.getColumn(0).getString()] = query.getColumn(1).getInt64();
    return counts;
}

// The event log in the order the events were applied, which can differ from occurredAt when a
// terminal sends late. Rejected events are absent, and received includes the duplicates.
Json SandboxStore::appliedEvents()
{
    std::lock_guard lock(m_mutex);
    SQLite::Statement query(m_db,
        "SELECT client_event_id, type, occurred_at, terminal_id, "
        "branch_id, payload, applied_at, received_count FROM events "
        "ORDER BY rowid");
    Json events = Json::array();
    while (query.executeStep()) {
        events.push_back({
            {"clientEventId", query.getColumn(0).getString()},
            {"type", query.getColumn(1).getString()},
            {"occurredAt", query.getColumn(2).getString()},
            {"terminalId", query.getColumn(3).getString()},
            {"branchId", query.getColumn(4).getString()},
            {"payload", Json::parse(query.getColumn(5).getString())},
            {"appliedAt", query.getColumn(6).getString()},
            {"received", query.getColumn(7).getInt64()},
        });
    }
    return events;
}
