#include "pos_repository.h"

#include "row_writer.h"

#include <string>

namespace {

std::string at(const char *array, std::size_t index)
{
    return std::string(array) + "[" + std::to_string(index) + "]";
}

// Calls `insertOne(element, where)` for each element of the reply's array `key`.
template <typename F> void forEachElement(const Json &reply, const char *key, F &&insertOne)
{
    const Json &elements = requireArray(reply, key, "bootstrap reply");
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const std::string where = at(key, i);
        insertOne(requireObject(elements[i], where), where);
    }
}

void insertProducts(SQLite::Database &db, const Json &reply)
{
    RowInserter<PartialProduct> inserter(db);
    forEachElement(reply, "products", [&](const Json &p, const std::string &where) {
        inserter.insert({.id = requireText(p, "id", where),
                         .sku = requireText(p, "sku", where),
                         .manufacturerPartNumber = optionalText(p, "manufacturerPartNumber", where),
                         .hsCode = optionalText(p, "hsCode", where),
                         .description = requireText(p, "description", where),
                         .priceMinor = requireDecimalText(p, "priceMinor", where),
                         .costBaseMinor = requireDecimalText(p, "costBaseMinor", where),
                         .requiresSerial = requireBool(p, "requiresSerial", where)});
    });
}

void insertStock(SQLite::Database &db, const Json &reply)
{
    RowInserter<PartialInventoryStock> inserter(db);
    forEachElement(reply, "stock", [&](const Json &s, const std::string &where) {
        inserter.insert({.productId = requireText(s, "productId", where),
                         .branchId = requireText(s, "branchId", where),
                         .quantity = requireInteger(s, "quantity", where),
                         .reorderThreshold = requireInteger(s, "reorderThreshold", where)});
    });
}

void insertEmployees(SQLite::Database &db, const Json &reply)
{
    RowInserter<PartialEmployee> inserter(db);
    forEachElement(reply, "employees", [&](const Json &e, const std::string &where) {
        inserter.insert({.id = requireText(e, "id", where),
                         .fullName = requireText(e, "fullName", where),
                         .role = requireText(e, "role", where),
                         .pinHash = requireText(e, "pinHash", where)});
    });
}

void insertCurrencies(SQLite::Database &db, const Json &reply)
{
    RowInserter<PartialCurrency> inserter(db);
    forEachElement(reply, "currencies", [&](const Json &c, const std::string &where) {
        inserter.insert({.code = requireText(c, "code", where),
                         .name = requireText(c, "name", where),
                         .isBase = requireBool(c, "isBase", where),
                         .rateToBase = requireText(c, "rateToBase", where),
                         .minorUnitDigits = requireInteger(c, "minorUnitDigits", where)});
    });
}

} // namespace

// The reply is read on the database thread: a large catalog must not stall the interface.
QCoro::Task<> PosRepository::hydrate(Json reply)
{
    return m_database.transaction([reply = std::move(reply)](SQLite::Database &db) {
        if (!reply.is_object())
            throw JsonShapeError("bootstrap reply is not an object");
        for (const char *table : {"products", "inventory_stock", "employees", "currencies"})
            db.exec(std::string("DELETE FROM \"") + table + "\"");
        insertProducts(db, reply);
        insertStock(db, reply);
        insertEmployees(db, reply);
        insertCurrencies(db, reply);
    });
}
