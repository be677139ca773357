/*
 * Expands the column lists of tables.h a second time, into the table descriptions and into the
 * members of the row records. The TableDef methods build SQL from those descriptions, and
 * fromStatement() reads the result of selectAllSql() back by position, so both depend on the one
 * column order. The field macros work on local names (row, st, index, json, parts) that
 * ORVANE_DEFINE_ROW sets up around them.
 */
#include "tables.h"
#include "sql_values.h"

#include <QStringList>

#include <stdexcept>
#include <string_view>

// Searches the definition's text, so a list must spell NOT NULL in capitals with one space. "TEXT"
// is nullable, "TEXT NOT NULL" is not.
bool ColumnDef::nullable() const
{
    return std::string_view(definition).find("NOT NULL") == std::string_view::npos;
}

// "INTEGER NOT NULL" is required; "INTEGER NOT NULL DEFAULT 0" is not, as SQLite fills it in, and
// plain "INTEGER" is not, as it becomes NULL.
bool ColumnDef::required() const
{
    return !nullable() && std::string_view(definition).find("DEFAULT") == std::string_view::npos;
}

// For retry_count this gives "retry_count" INTEGER NOT NULL DEFAULT 0, with the name in double
// quotes so that a word SQLite reserves could still serve as a column name.
std::string TableDef::columnDefinitionSql(const ColumnDef &column) const
{
    return "\"" + std::string(column.name) + "\" " + column.definition;
}

// The key is a table constraint after the last column, which lets one form serve single and
// composite keys. It also means that each column can end with a comma.
std::string TableDef::createSql() const
{
    std::string sql = "CREATE TABLE IF NOT EXISTS \"" + std::string(name) + "\" (";
    for (const ColumnDef &c : columns)
        sql += columnDefinitionSql(c) + ", ";
    return sql + "PRIMARY KEY (" + primaryKey + "))";
}

// Compares the characters, case included, though SQLite itself ignores case in column names. A
// name not in the table is a programming error, hence the logic_error instead of an empty result.
const ColumnDef &TableDef::column(std::string_view columnName) const
{
    for (const ColumnDef &c : columns) {
        if (columnName == c.name)
            return c;
    }
    throw std::logic_error("no column " + std::string(columnName) + " in " + name);
}

// Names the columns instead of using *, so the result follows the list even where the table on
// disk has them in another order. For sync_cursor it gives SELECT "id", "last_server_sequence"
// FROM "sync_cursor".
std::string TableDef::selectAllSql() const
{
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", \"" : "\"") + std::string(columns[i].name) + "\"";
    return sql + " FROM \"" + name + "\"";
}

// Keeps the two strings and drops the C++ type and field. The trailing comma is allowed in the
// array's braces.
#define ORVANE_COLUMN_DEF(Type, field, column, definition) ColumnDef{column, definition},

// The array comes first and has static storage because the TableDef only views it through a span.
// The variable name is pasted into the array's name, so products gets productsColumns and the
// arrays cannot clash.
#define ORVANE_DEFINE_TABLE(var, sqlName, COLUMNS, pk)                                             \
    namespace {                                                                                    \
    const ColumnDef var##Columns[] = {COLUMNS(ORVANE_COLUMN_DEF)};                                 \
    }                                                                                              \
    const TableDef Tables::var{sqlName, var##Columns, pk};

// The last argument goes into PRIMARY KEY (...) unchanged, so it carries its own quotes, and a
// composite key is one string with a comma inside.
ORVANE_DEFINE_TABLE(products, "products", ORVANE_PRODUCT_COLUMNS, "\"id\"")
ORVANE_DEFINE_TABLE(inventoryStock, "inventory_stock", ORVANE_INVENTORY_STOCK_COLUMNS,
    "\"product_id\", \"branch_id\"")
ORVANE_DEFINE_TABLE(employees, "employees", ORVANE_EMPLOYEE_COLUMNS, "\"id\"")
ORVANE_DEFINE_TABLE(currencies, "currencies", ORVANE_CURRENCY_COLUMNS, "\"code\"")
ORVANE_DEFINE_TABLE(sales, "sales", ORVANE_SALE_COLUMNS, "\"id\"")
ORVANE_DEFINE_TABLE(saleLines, "sale_lines", ORVANE_SALE_LINE_COLUMNS, "\"id\"")
ORVANE_DEFINE_TABLE(drawerSessions, "drawer_sessions", ORVANE_DRAWER_SESSION_COLUMNS, "\"id\"")
ORVANE_DEFINE_TABLE(heldSales, "held_sales", ORVANE_HELD_SALE_COLUMNS, "\"id\"")
ORVANE_DEFINE_TABLE(
    outboxEvents, "outbox_events", ORVANE_OUTBOX_EVENT_COLUMNS, "\"client_event_id\"")
ORVANE_DEFINE_TABLE(syncCursor, "sync_cursor", ORVANE_SYNC_CURSOR_COLUMNS, "\"id\"")
ORVANE_DEFINE_TABLE(refunds, "refunds", ORVANE_REFUND_COLUMNS, "\"return_id\", \"position\"")
ORVANE_DEFINE_TABLE(pinThrottles, "pin_throttles", ORVANE_PIN_THROTTLE_COLUMNS, "\"pad\"")
ORVANE_DEFINE_TABLE(
    signInFailures, "sign_in_failures", ORVANE_SIGN_IN_FAILURE_COLUMNS, "\"employee_id\"")
// An INTEGER primary key of one column numbers the rows itself.
ORVANE_DEFINE_TABLE(auditEntries, "audit_entries", ORVANE_AUDIT_ENTRY_COLUMNS, "\"sequence\"")
ORVANE_DEFINE_TABLE(drawerOpenings, "drawer_openings", ORVANE_DRAWER_OPENING_COLUMNS, "\"id\"")

const TableDef *const Tables::all[12] = {
    &products,
    &inventoryStock,
    &employees,
    &currencies,
    &sales,
    &saleLines,
    &drawerSessions,
    &heldSales,
    &outboxEvents,
    &syncCursor,
    &refunds,
    &drawerOpenings,
};

// These tables are absent from Tables::all, so work meant for the whole database has to walk both
// arrays.
const TableDef *const Tables::kept[3] = {
    &pinThrottles,
    &signInFailures,
    &auditEntries,
};

// Each expansion takes the next column, counting from 0. A query may add columns after those of
// selectAllSql(), but one put before them would shift every field.
#define ORVANE_READ_FIELD(Type, field, column, definition)                                         \
    row.field = sqlvalue::read<Type>(st.getColumn(index++));
// The key is the C++ field name, so price_minor appears as "priceMinor", and renaming a field
// changes the JSON. The sqlvalue:: prefix is needed because the row's own toJson() hides the
// overloads.
#define ORVANE_JSON_FIELD(Type, field, column, definition) json[#field] = sqlvalue::toJson(field);
// The + binds tighter than <<, so label and value join the list as one entry, such as quantity: 5.
#define ORVANE_DEBUG_FIELD(Type, field, column, definition)                                        \
    parts << QStringLiteral(#field ": ") + sqlvalue::toDebugText(field);

// The state saver puts the stream's quoting and spacing back afterwards, so printing a row does
// not change how the caller's later values look.
#define ORVANE_DEFINE_ROW(Row, COLUMNS)                                                            \
    Row Row::fromStatement(const SQLite::Statement &st)                                            \
    {                                                                                              \
        Row row;                                                                                   \
        int index = 0;                                                                             \
        COLUMNS(ORVANE_READ_FIELD)                                                                 \
        return row;                                                                                \
    }                                                                                              \
    nlohmann::ordered_json Row::toJson() const                                                     \
    {                                                                                              \
        nlohmann::ordered_json json = nlohmann::ordered_json::object();                            \
        COLUMNS(ORVANE_JSON_FIELD)                                                                 \
        return json;                                                                               \
    }                                                                                              \
    QString Row::toDebugString() const                                                             \
    {                                                                                              \
        QStringList parts;                                                                         \
        COLUMNS(ORVANE_DEBUG_FIELD)                                                                \
        return QStringLiteral(#Row "(") + parts.join(QStringLiteral(", ")) + u')';                 \
    }                                                                                              \
    QDebug operator<<(QDebug debug, const Row &row)                                                \
    {                                                                                              \
        QDebugStateSaver saver(debug);                                                             \
        debug.noquote().nospace() << row.toDebugString();                                          \
        return debug;                                                                              \
    }

// Each record must use the same column list as its ORVANE_DECLARE_ROW in tables.h, as the members
// name the fields declared there. A record declared but not defined here fails at link time once
// it is used.
ORVANE_DEFINE_ROW(Product, ORVANE_PRODUCT_COLUMNS)
ORVANE_DEFINE_ROW(InventoryStockData, ORVANE_INVENTORY_STOCK_COLUMNS)
ORVANE_DEFINE_ROW(Employee, ORVANE_EMPLOYEE_COLUMNS)
ORVANE_DEFINE_ROW(Currency, ORVANE_CURRENCY_COLUMNS)
ORVANE_DEFINE_ROW(Sale, ORVANE_SALE_COLUMNS)
ORVANE_DEFINE_ROW(SaleLine, ORVANE_SALE_LINE_COLUMNS)
ORVANE_DEFINE_ROW(DrawerSession, ORVANE_DRAWER_SESSION_COLUMNS)
ORVANE_DEFINE_ROW(HeldSale, ORVANE_HELD_SALE_COLUMNS)
ORVANE_DEFINE_ROW(OutboxEvent, ORVANE_OUTBOX_EVENT_COLUMNS)
ORVANE_DEFINE_ROW(SyncCursorData, ORVANE_SYNC_CURSOR_COLUMNS)
ORVANE_DEFINE_ROW(Refund, ORVANE_REFUND_COLUMNS)
ORVANE_DEFINE_ROW(PinThrottleState, ORVANE_PIN_THROTTLE_COLUMNS)
ORVANE_DEFINE_ROW(AuditEntry, ORVANE_AUDIT_ENTRY_COLUMNS)
ORVANE_DEFINE_ROW(DrawerOpening, ORVANE_DRAWER_OPENING_COLUMNS)
