#include "schema.h"

#include "tables.h"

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
}

} // namespace

void migrateSchema(SQLite::Database &db)
{
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    if (version >= kSchemaVersion)
        return;
    SQLite::Transaction transaction(db);
    if (version == 0) {
        for (const TableDef *table : Tables::all)
            createTable(db, *table);
    } else {
        upgrade(db, version);
    }
    db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    transaction.commit();
}
