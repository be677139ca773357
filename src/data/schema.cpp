#include "schema.h"

#include "search_grams.h"
#include "sql_values.h"
#include "tables.h"
#include "utils/vocabulary.h"

#include <SQLiteCpp/Transaction.h>

#include <string>

namespace {

void createTable(SQLite::Database &db, const TableDef &table)
{
    db.exec(table.createSql());
}

// Columns are added with their full current definition, so existing rows take its default.
void addColumn(SQLite::Database &db, const TableDef &table, const char *column)
{
    db.exec("ALTER TABLE \"" + std::string(table.name) + "\" ADD COLUMN "
        + table.columnDefinitionSql(table.column(column)));
}

// Sales taken before the rate was kept with them get it back from their own event, which
// carries it on every payment.
void backfillSaleRates(SQLite::Database &db)
{
    SQLite::Statement backfill(db,
        "UPDATE sales SET exchange_rate = completed.rate "
        "FROM (SELECT json_extract(payload_json, '$.saleId') AS sale_id, "
        "json_extract(payload_json, '$.payments[0].exchangeRate') AS rate "
        "FROM outbox_events WHERE type = ? AND json_valid(payload_json)) "
        "AS completed "
        "WHERE completed.sale_id = sales.id AND typeof(completed.rate) = 'text'");
    sqlvalue::bind(backfill, 1, EventType::saleCompleted);
    backfill.exec();
}

// Returns made before refunds were kept locally, from their events: each refund entry handed
// back at the sale's rate, in the till session that was open at the time.
void backfillRefunds(SQLite::Database &db)
{
    SQLite::Statement backfill(db,
        "INSERT OR IGNORE INTO refunds (return_id, position, sale_id, drawer_session_id, method, "
        "currency_code, amount_minor, amount_base_minor, returned_at) "
        "SELECT json_extract(e.payload_json, '$.returnId'), entry.key, s.id, "
        "(SELECT d.id FROM drawer_sessions d WHERE d.opened_at <= e.occurred_at "
        "AND (d.closed_at IS NULL OR d.closed_at >= e.occurred_at) "
        "ORDER BY d.opened_at DESC LIMIT 1), "
        "json_extract(entry.value, '$.method'), s.currency_code, "
        "CAST(ROUND(CAST(json_extract(entry.value, '$.amountMinor') AS INTEGER) "
        "* (CASE WHEN s.exchange_rate GLOB '[1-9]*' AND NOT s.exchange_rate GLOB '*[^0-9]*' "
        "THEN CAST(s.exchange_rate AS INTEGER) ELSE 1000000 END) / 1000000.0) AS INTEGER), "
        "CAST(json_extract(entry.value, '$.amountMinor') AS INTEGER), e.occurred_at "
        "FROM outbox_events e "
        "JOIN sales s ON s.id = json_extract(e.payload_json, '$.originalSaleId') "
        "JOIN json_each(e.payload_json, '$.refundPayments') entry "
        "WHERE e.type = ? AND json_valid(e.payload_json) "
        "AND typeof(json_extract(e.payload_json, '$.returnId')) = 'text' "
        "AND typeof(json_extract(entry.value, '$.method')) = 'text'");
    sqlvalue::bind(backfill, 1, EventType::saleReturned);
    backfill.exec();
}

const char *const kProductGramsDeleteTrigger
    = "CREATE TRIGGER product_grams_delete AFTER DELETE ON products BEGIN "
      "INSERT INTO product_grams (product_grams, rowid, grams) "
      "VALUES ('delete', old.rowid, search_grams(old.sku, old.description)); END";

const char *const kProductSearchDeleteTrigger
    = "CREATE TRIGGER product_search_delete AFTER DELETE ON products BEGIN "
      "INSERT INTO product_search (product_search, rowid, sku, description) "
      "VALUES ('delete', old.rowid, old.sku, old.description); END";

// The register's search: every trigram of each product's SKU and description, ignoring case,
// so that a text of three characters or more finds the products containing it without reading
// the catalog. The triggers keep it in step with whatever writes the products table.
void createProductSearch(SQLite::Database &db)
{
    db.exec("CREATE VIRTUAL TABLE product_search USING fts5(sku, description, "
            "content='products', content_rowid='rowid', tokenize='trigram')");
    db.exec("CREATE TRIGGER product_search_insert AFTER INSERT ON products BEGIN "
            "INSERT INTO product_search (rowid, sku, description) "
            "VALUES (new.rowid, new.sku, new.description); END");
    db.exec(kProductSearchDeleteTrigger);
    db.exec("CREATE TRIGGER product_search_update AFTER UPDATE ON products BEGIN "
            "INSERT INTO product_search (product_search, rowid, sku, description) "
            "VALUES ('delete', old.rowid, old.sku, old.description); "
            "INSERT INTO product_search (rowid, sku, description) "
            "VALUES (new.rowid, new.sku, new.description); END");
    db.exec("INSERT INTO product_search (product_search) VALUES ('rebuild')");
}

// The search for one or two characters (search_grams.h). The index keeps only which products
// hold each term, not where, and no copy of the text: a product leaves it through the terms its
// old text gives.
void createProductGrams(SQLite::Database &db)
{
    db.exec("CREATE VIRTUAL TABLE product_grams USING fts5(grams, content='', detail=none, "
            "tokenize='ascii', prefix='2')");
    db.exec("CREATE TRIGGER product_grams_insert AFTER INSERT ON products BEGIN "
            "INSERT INTO product_grams (rowid, grams) "
            "VALUES (new.rowid, search_grams(new.sku, new.description)); END");
    db.exec(kProductGramsDeleteTrigger);
    db.exec("CREATE TRIGGER product_grams_update AFTER UPDATE OF sku, description ON products "
            "BEGIN INSERT INTO product_grams (product_grams, rowid, grams) "
            "VALUES ('delete', old.rowid, search_grams(old.sku, old.description)); "
            "INSERT INTO product_grams (rowid, grams) "
            "VALUES (new.rowid, search_grams(new.sku, new.description)); END");
    db.exec("INSERT INTO product_grams (rowid, grams) "
            "SELECT rowid, search_grams(sku, description) FROM products");
}

// The drawer reads the refunds of one till session at every load.
void createIndexes(SQLite::Database &db)
{
    db.exec("CREATE INDEX IF NOT EXISTS refunds_by_drawer_session ON refunds (drawer_session_id)");
    // The sync worker reads the pending events in batches, oldest first: each batch starts where
    // the last ended instead of sorting the whole outbox again.
    db.exec("CREATE INDEX IF NOT EXISTS outbox_events_by_status_and_time "
            "ON outbox_events (status, occurred_at)");
    // A scanned code is looked up at every Enter: a printable-ASCII SKU by its trimmed,
    // lower-cased form, and the few others (blanks other than spaces, accents) apart, since
    // SQLite folds neither the way the register compares them.
    db.exec("CREATE INDEX IF NOT EXISTS products_by_sku_key ON products (lower(trim(sku)))");
    db.exec("CREATE INDEX IF NOT EXISTS products_with_unusual_sku ON products (sku) "
            "WHERE sku GLOB '*[^ -~]*'");
    // A serial is looked up at every unit sold or returned by it, and few lines have one.
    db.exec("CREATE INDEX IF NOT EXISTS sale_lines_by_serial ON sale_lines (serial_number) "
            "WHERE serial_number IS NOT NULL");
}

// The audit trail is append-only in the file itself, whatever code opens it. An insert that names
// the number of an entry already there is refused too: REPLACE would delete that entry without a
// delete trigger firing (unless recursive triggers are on), and an upsert would update it. In a
// BEFORE INSERT trigger SQLite shows a number it is still to choose as -1.
void keepAuditAppendOnly(SQLite::Database &db)
{
    for (const char *change : {"UPDATE", "DELETE"}) {
        db.exec(std::string("CREATE TRIGGER IF NOT EXISTS audit_entries_no_") + change + " BEFORE "
            + change
            + " ON audit_entries BEGIN SELECT RAISE(ABORT, 'The audit trail is append-only'); "
              "END");
    }
    db.exec("CREATE TRIGGER IF NOT EXISTS audit_entries_no_overwrite BEFORE INSERT ON "
            "audit_entries WHEN new.sequence <> -1 AND EXISTS (SELECT 1 FROM audit_entries "
            "WHERE sequence = new.sequence) BEGIN "
            "SELECT RAISE(ABORT, 'The audit trail is append-only'); END");
}

// The pad's lock was kept as the moment it ends, which a clock set back stretches: it is now kept
// as the wrong PIN that started it and its length.
void keepPinLocksAsStartAndLength(SQLite::Database &db)
{
    db.exec("ALTER TABLE pin_throttles RENAME TO pin_throttles_until");
    createTable(db, Tables::pinThrottles);
    db.exec("INSERT INTO pin_throttles (pad, failures, locked_rounds, last_failure_at, "
            "locked_secs) SELECT pad, failures, locked_rounds, locked_until - length, "
            "CASE WHEN locked_until IS NULL THEN 0 ELSE length END FROM (SELECT *, "
            "min(30 << min(max(locked_rounds - 1, 0), 5), 900) AS length "
            "FROM pin_throttles_until)");
    db.exec("DROP TABLE pin_throttles_until");
}

void upgrade(SQLite::Database &db, int from)
{
    if (from < 2) {
        createTable(db, Tables::drawerSessions);
        addColumn(db, Tables::sales, "payment_method");
        addColumn(db, Tables::sales, "drawer_session_id");
    }
    if (from < 3)
        createTable(db, Tables::heldSales);
    if (from < 4)
        addColumn(db, Tables::sales, "payments_json");
    if (from < 5)
        addColumn(db, Tables::saleLines, "returned_quantity");
    if (from < 6) {
        addColumn(db, Tables::products, "hs_code");
        addColumn(db, Tables::sales, "fiscal_number");
        addColumn(db, Tables::sales, "fiscal_qr_url");
        addColumn(db, Tables::sales, "fiscal_status");
    }
    if (from < 7) {
        addColumn(db, Tables::sales, "exchange_rate");
        backfillSaleRates(db);
        createTable(db, Tables::refunds);
        backfillRefunds(db);
    }
    if (from < 8)
        createTable(db, Tables::pinThrottles);
    if (from < 9)
        createTable(db, Tables::auditEntries);
    if (from < 10)
        createProductSearch(db);
    if (from < 11)
        createTable(db, Tables::drawerOpenings);
    // Versions 12 and 14 only added indexes, which every upgrade creates when missing.
    if (from < 13) {
        if (from >= 8) // an earlier file got the table in its current form above
            keepPinLocksAsStartAndLength(db);
        createTable(db, Tables::signInFailures);
        addColumn(db, Tables::sales, "tendered_minor");
    }
    if (from < 15)
        createProductGrams(db);
}

} // namespace

void deleteAllRows(SQLite::Database &db, const TableDef &table)
{
    const std::string name(table.name);
    if (name != Tables::products.name) {
        db.exec("DELETE FROM \"" + name + "\"");
        return;
    }
    // Taking a million products out of the search one at a time costs as much as putting them
    // in; the indexes are emptied in one step instead, while their triggers are set aside.
    db.exec("DROP TRIGGER product_search_delete");
    db.exec("DROP TRIGGER product_grams_delete");
    db.exec("INSERT INTO product_search (product_search) VALUES ('delete-all')");
    db.exec("INSERT INTO product_grams (product_grams) VALUES ('delete-all')");
    db.exec("DELETE FROM products");
    db.exec(kProductSearchDeleteTrigger);
    db.exec(kProductGramsDeleteTrigger);
}

void migrateSchema(SQLite::Database &db)
{
    addSearchGramsFunction(db);
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    if (version >= kSchemaVersion)
        return;
    SQLite::Transaction transaction(db);
    if (version == 0) {
        for (const TableDef *table : Tables::all)
            createTable(db, *table);
        for (const TableDef *table : Tables::kept)
            createTable(db, *table);
        createProductSearch(db);
        createProductGrams(db);
    } else {
        upgrade(db, version);
    }
    createIndexes(db);
    keepAuditAppendOnly(db);
    db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    transaction.commit();
}

void useWriteAheadLog(SQLite::Database &db)
{
    // WAL lets the reader read while a sale is written. Every commit still reaches the disk
    // before it returns: a sale the cashier saw recorded survives a power cut.
    db.exec("PRAGMA journal_mode = WAL");
    db.exec("PRAGMA synchronous = FULL");
    // A catalog download passes through the log whole; once copied into the file, the log is
    // cut back rather than keeping that size on the disk.
    db.exec("PRAGMA journal_size_limit = 16777216");
}
