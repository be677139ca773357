#include "data/database.h"
#include "pos_repository.h"
#include "utils/json.h"

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// How a column's value is written in an element of the reply.
enum class Sent { text, optionalText, decimalText, integer, flag };

struct Field {
    const char *column; // as named in tables.h
    const char *key;
    Sent sent;
};

// One array of the reply and the table it fills; every column of the table comes from it.
struct Section {
    const char *array;
    const TableDef &table;
    std::span<const Field> fields;
};

constexpr Field productFields[] = {
    {"id", "id", Sent::text},
    {"sku", "sku", Sent::text},
    {"manufacturer_part_number", "manufacturerPartNumber", Sent::optionalText},
    {"hs_code", "hsCode", Sent::optionalText},
    {"description", "description", Sent::text},
    {"price_minor", "priceMinor", Sent::decimalText},
    {"cost_base_minor", "costBaseMinor", Sent::decimalText},
    {"requires_serial", "requiresSerial", Sent::flag},
};
constexpr Field stockFields[] = {
    {"product_id", "productId", Sent::text},
    {"branch_id", "branchId", Sent::text},
    {"quantity", "quantity", Sent::integer},
    {"reorder_threshold", "reorderThreshold", Sent::integer},
};
constexpr Field employeeFields[] = {
    {"id", "id", Sent::text},
    {"full_name", "fullName", Sent::text},
    {"role", "role", Sent::text},
    {"pin_hash", "pinHash", Sent::text},
};
constexpr Field currencyFields[] = {
    {"code", "code", Sent::text},
    {"name", "name", Sent::text},
    {"is_base", "isBase", Sent::flag},
    {"rate_to_base", "rateToBase", Sent::text},
    {"minor_unit_digits", "minorUnitDigits", Sent::integer},
};

// The section's fields in the table's column order, which is the order of the placeholders;
// tables.h stays the one list of columns.
std::vector<const Field *> fieldsByColumn(const Section &section)
{
    std::vector<const Field *> ordered;
    for (const ColumnDef &column : section.table.columns) {
        const Field *found = nullptr;
        for (const Field &field : section.fields) {
            if (std::strcmp(field.column, column.name) == 0)
                found = &field;
        }
        if (!found)
            throw std::logic_error(
                std::string("no reply field for ") + section.table.name + "." + column.name);
        ordered.push_back(found);
    }
    if (ordered.size() != section.fields.size())
        throw std::logic_error(std::string("reply fields for no column of ") + section.table.name);
    return ordered;
}

std::string insertAllSql(const TableDef &table)
{
    std::string columns;
    std::string values;
    for (const ColumnDef &column : table.columns) {
        columns += (columns.empty() ? "\"" : ", \"") + std::string(column.name) + "\"";
        values += values.empty() ? "?" : ", ?";
    }
    return "INSERT INTO \"" + std::string(table.name) + "\" (" + columns + ") VALUES (" + values
        + ")";
}

// Texts are bound without a copy: the reply outlives every step of the statement.
void bindField(
    SQLite::Statement &st, int index, const Json &element, const Field &field, JsonPlace where)
{
    switch (field.sent) {
    case Sent::text:
        st.bindNoCopy(index, requireUtf8(element, field.key, where));
        break;
    case Sent::optionalText:
        if (const std::string *text = optionalUtf8(element, field.key, where))
            st.bindNoCopy(index, *text);
        else
            st.bind(index);
        break;
    case Sent::decimalText:
        st.bind(index, static_cast<std::int64_t>(requireDecimalText(element, field.key, where)));
        break;
    case Sent::integer:
        st.bind(index, static_cast<std::int64_t>(requireInteger(element, field.key, where)));
        break;
    case Sent::flag:
        st.bind(index, requireBool(element, field.key, where) ? 1 : 0);
        break;
    }
}

void insertSection(SQLite::Database &db, const Json &reply, const Section &section)
{
    const std::vector<const Field *> fields = fieldsByColumn(section);
    SQLite::Statement insert(db, insertAllSql(section.table));
    const Json &elements = requireArray(reply, section.array, "bootstrap reply");
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const JsonPlace where(section.array, i);
        const Json &element = requireObject(elements[i], where);
        for (std::size_t n = 0; n < fields.size(); ++n)
            bindField(insert, int(n) + 1, element, *fields[n], where);
        insert.exec();
        insert.reset();
    }
}

} // namespace

// The reply is read on the database thread: a large catalog must not stall the interface.
QCoro::Task<> PosRepository::hydrate(Json reply)
{
    return m_database.transaction([reply = std::move(reply)](SQLite::Database &db) {
        if (!reply.is_object())
            throw JsonShapeError("bootstrap reply is not an object");
        const Section sections[] = {
            {"products", Tables::products, productFields},
            {"stock", Tables::inventoryStock, stockFields},
            {"employees", Tables::employees, employeeFields},
            {"currencies", Tables::currencies, currencyFields},
        };
        for (const Section &section : sections)
            db.exec("DELETE FROM \"" + std::string(section.table.name) + "\"");
        for (const Section &section : sections)
            insertSection(db, reply, section);
    });
}
