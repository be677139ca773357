/*
 * Each list below takes a macro C and applies it to its columns in order, and that one order
 * becomes struct fields, ColumnDef entries, SELECT text and positional reads. A query starts from
 * selectAllSql() and hands its result to the record's fromStatement(). For writing, a partial
 * record passes its filled slots to a visitor as column name and value through forEachPresent(). A
 * new table needs its list, its extern, its definition in tables.cpp and a place in Tables::all or
 * Tables::kept; the records are declared only for tables that use them.
 */
#pragma once

// The tables of the local database, each described once as a column list from which the row
// record, the partial row, the CREATE TABLE text and the readers are all generated.

#include <QDateTime>
#include <QDebug>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <span>
#include <string>

// C(C++ type, row field, column name, column definition). A column is required on insert when
// it is NOT NULL without a DEFAULT.
#define ORVANE_PRODUCT_COLUMNS(C)                                                                  \
    C(QString, id, "id", "TEXT NOT NULL")                                                          \
    C(QString, sku, "sku", "TEXT NOT NULL")                                                        \
    C(std::optional<QString>, manufacturerPartNumber, "manufacturer_part_number", "TEXT")          \
    C(std::optional<QString>, hsCode, "hs_code", "TEXT")                                           \
    C(QString, description, "description", "TEXT NOT NULL")                                        \
    C(qint64, priceMinor, "price_minor", "INTEGER NOT NULL")                                       \
    C(qint64, costBaseMinor, "cost_base_minor", "INTEGER NOT NULL")                                \
    C(bool, requiresSerial, "requires_serial",                                                     \
        "INTEGER NOT NULL DEFAULT 0 CHECK (\"requires_serial\" IN (0, 1))")

// The key is the pair product_id and branch_id, so a product has at most one row per branch, and a
// search by product alone can return several. Both numbers start at 0 when an insert leaves them
// out.
#define ORVANE_INVENTORY_STOCK_COLUMNS(C)                                                          \
    C(QString, productId, "product_id", "TEXT NOT NULL")                                           \
    C(QString, branchId, "branch_id", "TEXT NOT NULL")                                             \
    C(qint64, quantity, "quantity", "INTEGER NOT NULL DEFAULT 0")                                  \
    C(qint64, reorderThreshold, "reorder_threshold", "INTEGER NOT NULL DEFAULT 0")

// No column has a default, so SQLite refuses an insert that leaves one out. The table does not
// limit role to a set of words; it stores whatever text it is given.
#define ORVANE_EMPLOYEE_COLUMNS(C)                                                                 \
    C(QString, id, "id", "TEXT NOT NULL")                                                          \
    C(QString, fullName, "full_name", "TEXT NOT NULL")                                             \
    C(QString, role, "role", "TEXT NOT NULL")                                                      \
    C(QString, pinHash, "pin_hash", "TEXT NOT NULL")

// The CHECK on is_base matches what bind() writes for a bool, 1 or 0. rate_to_base is TEXT, so it
// comes back with exactly the digits written and never passes through a floating-point number. An
// insert needs just code and name; the other columns have defaults.
#define ORVANE_CURRENCY_COLUMNS(C)                                                                 \
    C(QString, code, "code", "TEXT NOT NULL")                                                      \
    C(QString, name, "name", "TEXT NOT NULL")                                                      \
    C(bool, isBase, "is_base", "INTEGER NOT NULL DEFAULT 0 CHECK (\"is_base\" IN (0, 1))")         \
    C(QString, rateToBase, "rate_to_base", "TEXT NOT NULL DEFAULT '1000000'")                      \
    C(qint64, minorUnitDigits, "minor_unit_digits", "INTEGER NOT NULL DEFAULT 2")

// The nullable columns read as std::nullopt when NULL, which stays distinct from an empty text or
// a tendered amount of 0. The default of payments_json is an empty JSON array, so a sale inserted
// without it still holds text that parses. completed_at keeps whole seconds, so two sales can
// share a value and it cannot order them by itself. Changing a DEFAULT here affects only databases
// whose table is created afterwards, because createSql() leaves an existing table as it is.
#define ORVANE_SALE_COLUMNS(C)                                                                     \
    C(QString, id, "id", "TEXT NOT NULL")                                                          \
    C(QString, branchId, "branch_id", "TEXT NOT NULL")                                             \
    C(QString, terminalId, "terminal_id", "TEXT NOT NULL")                                         \
    C(QString, cashierId, "cashier_id", "TEXT NOT NULL")                                           \
    C(QString, currencyCode, "currency_code", "TEXT NOT NULL")                                     \
    C(qint64, totalMinor, "total_minor", "INTEGER NOT NULL")                                       \
    C(qint64, taxMinor, "tax_minor", "INTEGER NOT NULL DEFAULT 0")                                 \
    C(QString, status, "status", "TEXT NOT NULL DEFAULT 'COMPLETED'")                              \
    C(QString, paymentMethod, "payment_method", "TEXT NOT NULL DEFAULT 'CASH'")                    \
    C(QString, paymentsJson, "payments_json", "TEXT NOT NULL DEFAULT '[]'")                        \
    C(std::optional<QString>, drawerSessionId, "drawer_session_id", "TEXT")                        \
    C(std::optional<QString>, fiscalNumber, "fiscal_number", "TEXT")                               \
    C(std::optional<QString>, fiscalQrUrl, "fiscal_qr_url", "TEXT")                                \
    C(std::optional<QString>, fiscalStatus, "fiscal_status", "TEXT")                               \
    C(QDateTime, completedAt, "completed_at", "INTEGER NOT NULL")                                  \
    C(QString, exchangeRate, "exchange_rate", "TEXT NOT NULL DEFAULT '1000000'")                   \
    C(std::optional<qint64>, tenderedMinor, "tendered_minor", "INTEGER")

// A line has its own unit price and cost, so a later change to the product's row does not alter
// it. sale_id and product_id carry no REFERENCES clause: SQLite neither checks that they exist nor
// removes lines along with their sale. Likewise the table does not compare returned_quantity with
// quantity.
#define ORVANE_SALE_LINE_COLUMNS(C)                                                                \
    C(QString, id, "id", "TEXT NOT NULL")                                                          \
    C(QString, saleId, "sale_id", "TEXT NOT NULL")                                                 \
    C(QString, productId, "product_id", "TEXT NOT NULL")                                           \
    C(qint64, quantity, "quantity", "INTEGER NOT NULL")                                            \
    C(qint64, returnedQuantity, "returned_quantity", "INTEGER NOT NULL DEFAULT 0")                 \
    C(qint64, unitPriceMinor, "unit_price_minor", "INTEGER NOT NULL")                              \
    C(qint64, unitCostBaseMinor, "unit_cost_base_minor", "INTEGER NOT NULL")                       \
    C(std::optional<QString>, serialNumber, "serial_number", "TEXT")

// An insert that leaves out closing_minor, closed_at and status gives NULL, NULL and 'OPEN'.
// SQLite does not tie the three together, so an update that sets one leaves the others as they
// were.
#define ORVANE_DRAWER_SESSION_COLUMNS(C)                                                           \
    C(QString, id, "id", "TEXT NOT NULL")                                                          \
    C(QString, branchId, "branch_id", "TEXT NOT NULL")                                             \
    C(QString, terminalId, "terminal_id", "TEXT NOT NULL")                                         \
    C(QString, cashierId, "cashier_id", "TEXT NOT NULL")                                           \
    C(qint64, openingMinor, "opening_minor", "INTEGER NOT NULL DEFAULT 0")                         \
    C(std::optional<qint64>, closingMinor, "closing_minor", "INTEGER")                             \
    C(QDateTime, openedAt, "opened_at", "INTEGER NOT NULL")                                        \
    C(std::optional<QDateTime>, closedAt, "closed_at", "INTEGER")                                  \
    C(QString, status, "status", "TEXT NOT NULL DEFAULT 'OPEN'")

// payload_json has no default, unlike payments_json in sales, so a held sale cannot be inserted
// without its content. total_minor is stored beside the payload and is not derived from it, so a
// change to one does not carry over to the other.
#define ORVANE_HELD_SALE_COLUMNS(C)                                                                \
    C(QString, id, "id", "TEXT NOT NULL")                                                          \
    C(QString, label, "label", "TEXT NOT NULL")                                                    \
    C(QString, cashierId, "cashier_id", "TEXT NOT NULL")                                           \
    C(std::optional<QString>, drawerSessionId, "drawer_session_id", "TEXT")                        \
    C(QString, currencyCode, "currency_code", "TEXT NOT NULL")                                     \
    C(qint64, totalMinor, "total_minor", "INTEGER NOT NULL")                                       \
    C(QString, payloadJson, "payload_json", "TEXT NOT NULL")                                       \
    C(QDateTime, createdAt, "created_at", "INTEGER NOT NULL")

// client_event_id is the key, so SQLite refuses a second event with the same id; it is also the
// name under which an ack of the back office identifies its event. An insert that gives only the
// id, type, payload and time enters as PENDING with retry_count 0. Times are whole seconds, so
// events of the same second tie on occurred_at.
#define ORVANE_OUTBOX_EVENT_COLUMNS(C)                                                             \
    C(QString, clientEventId, "client_event_id", "TEXT NOT NULL")                                  \
    C(QString, type, "type", "TEXT NOT NULL")                                                      \
    C(QString, payloadJson, "payload_json", "TEXT NOT NULL")                                       \
    C(QDateTime, occurredAt, "occurred_at", "INTEGER NOT NULL")                                    \
    C(QString, status, "status", "TEXT NOT NULL DEFAULT 'PENDING'")                                \
    C(qint64, retryCount, "retry_count", "INTEGER NOT NULL DEFAULT 0")

// One payment's share of a return as it was handed back: in the sale's currency at the sale's
// rate, and in base units as the back office was told.
#define ORVANE_REFUND_COLUMNS(C)                                                                   \
    C(QString, returnId, "return_id", "TEXT NOT NULL")                                             \
    C(qint64, position, "position", "INTEGER NOT NULL")                                            \
    C(QString, saleId, "sale_id", "TEXT NOT NULL")                                                 \
    C(std::optional<QString>, drawerSessionId, "drawer_session_id", "TEXT")                        \
    C(QString, method, "method", "TEXT NOT NULL")                                                  \
    C(QString, currencyCode, "currency_code", "TEXT NOT NULL")                                     \
    C(qint64, amountMinor, "amount_minor", "INTEGER NOT NULL")                                     \
    C(qint64, amountBaseMinor, "amount_base_minor", "INTEGER NOT NULL")                            \
    C(QDateTime, returnedAt, "returned_at", "INTEGER NOT NULL")

// Wrong PINs at one pad of this terminal (cashier sign-in or supervisor approval), whoever they
// were meant for: those since the last lock, how many rounds of them have locked the pad, when the
// last one was typed and how long the lock it started lasts (0 when it started none).
#define ORVANE_PIN_THROTTLE_COLUMNS(C)                                                             \
    C(QString, pad, "pad", "TEXT NOT NULL")                                                        \
    C(qint64, failures, "failures", "INTEGER NOT NULL DEFAULT 0")                                  \
    C(qint64, lockedRounds, "locked_rounds", "INTEGER NOT NULL DEFAULT 0")                         \
    C(std::optional<QDateTime>, lastFailureAt, "last_failure_at", "INTEGER")                       \
    C(qint64, lockedSecs, "locked_secs", "INTEGER NOT NULL DEFAULT 0")

// Wrong PINs typed at the sign-in pad for one employee since their last right PIN or the last
// lock they caused.
#define ORVANE_SIGN_IN_FAILURE_COLUMNS(C)                                                          \
    C(QString, employeeId, "employee_id", "TEXT NOT NULL")                                         \
    C(qint64, failures, "failures", "INTEGER NOT NULL DEFAULT 0")

// One sensitive action at this terminal, in the order it happened: who did it (a name, as staff
// lists change), who approved it, and what it touched. Never updated, never deleted.
#define ORVANE_AUDIT_ENTRY_COLUMNS(C)                                                              \
    C(qint64, sequence, "sequence", "INTEGER NOT NULL")                                            \
    C(QDateTime, occurredAt, "occurred_at", "INTEGER NOT NULL")                                    \
    C(QString, kind, "kind", "TEXT NOT NULL")                                                      \
    C(QString, actor, "actor", "TEXT NOT NULL DEFAULT ''")                                         \
    C(std::optional<QString>, approver, "approver", "TEXT")                                        \
    C(QString, detail, "detail", "TEXT NOT NULL DEFAULT ''")
// Each time the cash drawer was opened without a sale, and on whose authority. Kept on the
// terminal only; the shift reports count them.
#define ORVANE_DRAWER_OPENING_COLUMNS(C)                                                           \
    C(QString, id, "id", "TEXT NOT NULL")                                                          \
    C(QString, terminalId, "terminal_id", "TEXT NOT NULL")                                         \
    C(std::optional<QString>, drawerSessionId, "drawer_session_id", "TEXT")                        \
    C(QString, cashierId, "cashier_id", "TEXT NOT NULL")                                           \
    C(QString, approverId, "approver_id", "TEXT NOT NULL")                                         \
    C(QString, reason, "reason", "TEXT NOT NULL")                                                  \
    C(QDateTime, openedAt, "opened_at", "INTEGER NOT NULL")

// Both columns have defaults, so required() is false for each. There is a row record for this
// table but no partial one.
#define ORVANE_SYNC_CURSOR_COLUMNS(C)                                                              \
    C(qint64, id, "id", "INTEGER NOT NULL DEFAULT 1")                                              \
    C(qint64, lastServerSequence, "last_server_sequence", "INTEGER NOT NULL DEFAULT 0")

namespace SQLite {
// A forward declaration is enough for the reference in fromStatement() and spares includers the
// SQLiteCpp headers. json_fwd.hpp does the same for JSON, so code that calls toJson() must include
// the full nlohmann header itself.
class Statement;
}

// Made from string literals, which last as long as the program, so copies are cheap and nothing
// has to be freed.
struct ColumnDef {
    // Without quotes; the methods that build SQL add them.
    const char *name;
    // Everything that follows the name in CREATE TABLE: type, NOT NULL, DEFAULT and CHECK.
    // nullable() and required() search this text, so its wording matters beyond SQLite.
    const char *definition;

    // True when an insert must supply the column: sku is required, requires_serial is not, because
    // it has a default.
    bool required() const;
    // A nullable column must have a std::optional type in its list. With a plain qint64, a NULL
    // would be read as 0 and could not be told from a stored 0.
    bool nullable() const;
};

// A fixed description that owns nothing: the span views an array in tables.cpp that lives as long
// as the program, so copies stay valid too.
struct TableDef {
    const char *name;
    // In list order, so after selectAllSql() the position in this span is also the index of the
    // result column.
    std::span<const ColumnDef> columns;
    // createSql() places it between parentheses without change, so a new key must bring its own
    // double quotes.
    const char *primaryKey; // the table constraint's column list, quoted

    // The statement can be run again at no harm: a table that already exists is left alone, even
    // when its columns differ from this list.
    std::string createSql() const;
    // The text also fits after ALTER TABLE ... ADD COLUMN, where SQLite accepts a NOT NULL column
    // only if it has a default that is not NULL.
    std::string columnDefinitionSql(const ColumnDef &column) const;
    // Throws std::logic_error for an unknown name. The reference points into the static array, so
    // it may be kept.
    const ColumnDef &column(std::string_view name) const;
    // "SELECT <every column in order> FROM <table>", to which a query appends its clauses.
    std::string selectAllSql() const;
};

namespace Tables {
// A const object at namespace scope is private to its source file unless it was declared extern
// first, so these declarations are what makes the tables visible elsewhere. The array sizes below
// are repeated in tables.cpp and must change together with the entries: a size raised without a
// new entry leaves a null pointer at the end.
extern const TableDef products, inventoryStock, employees, currencies, sales, saleLines,
    drawerSessions, heldSales, outboxEvents, syncCursor, refunds, pinThrottles, signInFailures,
    auditEntries, drawerOpenings;
// The store's data, which a reset empties, in creation order.
extern const TableDef *const all[12];
// The terminal's own record of its staff's conduct, which a reset keeps, in creation order.
extern const TableDef *const kept[3];
} // namespace Tables

// The {} gives numbers 0, bools false and optionals nothing. These are not the SQL defaults: a
// fresh Currency has minorUnitDigits 0 and an empty rateToBase, while an inserted row without them
// gets 2 and '1000000'.
#define ORVANE_ROW_FIELD(Type, field, column, definition) Type field{};
// Adds one optional layer to the column's type, so closedAt becomes an optional of an optional:
// the outer one says whether the column is in the statement, the inner one whether its value is
// NULL.
#define ORVANE_PARTIAL_FIELD(Type, field, column, definition) std::optional<Type> field{};

// A row as read from its table. The JSON form writes date-times as epoch milliseconds.
#define ORVANE_DECLARE_ROW(Row, COLUMNS, table)                                                    \
    struct Row {                                                                                   \
        COLUMNS(ORVANE_ROW_FIELD)                                                                  \
        static const TableDef &tableDef() { return Tables::table; }                                \
        static Row fromStatement(const SQLite::Statement &st);                                     \
        nlohmann::ordered_json toJson() const;                                                     \
        QString toDebugString() const;                                                             \
        bool operator==(const Row &) const = default;                                              \
    };                                                                                             \
    QDebug operator<<(QDebug debug, const Row &row);

// A row to insert or the changes of an update: an empty slot is left out of the statement.
// A nullable column's slot holds an optional, so "present and null" is `std::optional<T>{}`.
#define ORVANE_DECLARE_PARTIAL(Partial, COLUMNS, table)                                            \
    struct Partial {                                                                               \
        COLUMNS(ORVANE_PARTIAL_FIELD)                                                              \
        static const TableDef &tableDef() { return Tables::table; }                                \
        template <typename F> void forEachPresent(F &&visit) const;                                \
    };

// Record, list and table must belong together; a wrong table name here would still compile.
// forEachPresent() calls its visitor in list order, so a PartialInventoryStock with productId "A"
// and quantity 5 gives ("product_id", "A") and then ("quantity", 5). The values differ in type, so
// the visitor has to be generic or overloaded. With no slot filled it is not called at all, and
// the caller must handle having no columns. The method is a template over the visitor, which is
// why its body stays in this header.
ORVANE_DECLARE_ROW(Product, ORVANE_PRODUCT_COLUMNS, products)
ORVANE_DECLARE_ROW(InventoryStockData, ORVANE_INVENTORY_STOCK_COLUMNS, inventoryStock)
ORVANE_DECLARE_ROW(Employee, ORVANE_EMPLOYEE_COLUMNS, employees)
ORVANE_DECLARE_ROW(Currency, ORVANE_CURRENCY_COLUMNS, currencies)
ORVANE_DECLARE_ROW(Sale, ORVANE_SALE_COLUMNS, sales)
ORVANE_DECLARE_ROW(SaleLine, ORVANE_SALE_LINE_COLUMNS, saleLines)
ORVANE_DECLARE_ROW(DrawerSession, ORVANE_DRAWER_SESSION_COLUMNS, drawerSessions)
ORVANE_DECLARE_ROW(HeldSale, ORVANE_HELD_SALE_COLUMNS, heldSales)
ORVANE_DECLARE_ROW(OutboxEvent, ORVANE_OUTBOX_EVENT_COLUMNS, outboxEvents)
ORVANE_DECLARE_ROW(SyncCursorData, ORVANE_SYNC_CURSOR_COLUMNS, syncCursor)
ORVANE_DECLARE_ROW(Refund, ORVANE_REFUND_COLUMNS, refunds)
ORVANE_DECLARE_ROW(PinThrottleState, ORVANE_PIN_THROTTLE_COLUMNS, pinThrottles)
ORVANE_DECLARE_ROW(AuditEntry, ORVANE_AUDIT_ENTRY_COLUMNS, auditEntries)
ORVANE_DECLARE_ROW(DrawerOpening, ORVANE_DRAWER_OPENING_COLUMNS, drawerOpenings)

ORVANE_DECLARE_PARTIAL(PartialProduct, ORVANE_PRODUCT_COLUMNS, products)
ORVANE_DECLARE_PARTIAL(PartialInventoryStock, ORVANE_INVENTORY_STOCK_COLUMNS, inventoryStock)
ORVANE_DECLARE_PARTIAL(PartialEmployee, ORVANE_EMPLOYEE_COLUMNS, employees)
ORVANE_DECLARE_PARTIAL(PartialCurrency, ORVANE_CURRENCY_COLUMNS, currencies)
ORVANE_DECLARE_PARTIAL(PartialSale, ORVANE_SALE_COLUMNS, sales)
ORVANE_DECLARE_PARTIAL(PartialSaleLine, ORVANE_SALE_LINE_COLUMNS, saleLines)
ORVANE_DECLARE_PARTIAL(PartialDrawerSession, ORVANE_DRAWER_SESSION_COLUMNS, drawerSessions)
ORVANE_DECLARE_PARTIAL(PartialHeldSale, ORVANE_HELD_SALE_COLUMNS, heldSales)
ORVANE_DECLARE_PARTIAL(PartialOutboxEvent, ORVANE_OUTBOX_EVENT_COLUMNS, outboxEvents)
ORVANE_DECLARE_PARTIAL(PartialRefund, ORVANE_REFUND_COLUMNS, refunds)
ORVANE_DECLARE_PARTIAL(PartialPinThrottle, ORVANE_PIN_THROTTLE_COLUMNS, pinThrottles)
ORVANE_DECLARE_PARTIAL(PartialDrawerOpening, ORVANE_DRAWER_OPENING_COLUMNS, drawerOpenings)

#define ORVANE_VISIT_PRESENT(Type, field, column, definition)                                      \
    if (field)                                                                                     \
        visit(column, *field);

#define ORVANE_DEFINE_FOR_EACH_PRESENT(Partial, COLUMNS)                                           \
    template <typename F> void Partial::forEachPresent(F &&visit) const                            \
    {                                                                                              \
        COLUMNS(ORVANE_VISIT_PRESENT)                                                              \
    }

ORVANE_DEFINE_FOR_EACH_PRESENT(PartialProduct, ORVANE_PRODUCT_COLUMNS)
ORVANE_DEFINE_FOR_EACH_PRESENT(PartialInventoryStock, ORVANE_INVENTORY_STOCK_COLUMNS)
ORVANE_DEFINE_FOR_EACH_PRESENT(PartialEmployee, ORVANE_EMPLOYEE_COLUMNS)
ORVANE_DEFINE_FOR_EACH_PRESENT(PartialCurrency, ORVANE_CURRENCY_COLUMNS)
ORVANE_DEFINE_FOR_EACH_PRESENT(PartialSale, ORVANE_SALE_COLUMNS)
ORVANE_DEFINE_FOR_EACH_PRESENT(PartialSaleLine, ORVANE_SALE_LINE_COLUMNS)
ORVANE_DEFINE_FOR_EACH_PRESENT(PartialDrawerSession, ORVANE_DRAWER_SESSION_COLUMNS)
ORVANE_DEFINE_FOR_EACH_PRESENT(PartialHeldSale, ORVANE_HELD_SALE_COLUMNS)
ORVANE_DEFINE_FOR_EACH_PRESENT(PartialOutboxEvent, ORVANE_OUTBOX_EVENT_COLUMNS)
ORVANE_DEFINE_FOR_EACH_PRESENT(PartialRefund, ORVANE_REFUND_COLUMNS)
ORVANE_DEFINE_FOR_EACH_PRESENT(PartialPinThrottle, ORVANE_PIN_THROTTLE_COLUMNS)
ORVANE_DEFINE_FOR_EACH_PRESENT(PartialDrawerOpening, ORVANE_DRAWER_OPENING_COLUMNS)
