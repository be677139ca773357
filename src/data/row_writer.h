#pragma once

// Inserts and updates from partial rows: only the present slots reach the statement, so the
// database applies its defaults to the rest.

#include "tables.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

class MissingColumnError : public std::invalid_argument {
public:
    MissingColumnError(const TableDef &table, const ColumnDef &column)
        : std::invalid_argument(std::string("Missing required column ") + table.name + "."
                                + column.name)
    {
    }
};

namespace rowwriter {
template <typename Partial> std::vector<std::string> presentColumns(const Partial &row)
{
    std::vector<std::string> names;
    row.forEachPresent([&](const char *column, const auto &) { names.emplace_back(column); });
    return names;
}

template <typename Partial> int bindPresent(SQLite::Statement &st, const Partial &row)
{
    int index = 1;
    row.forEachPresent([&](const char *, const auto &value) { sqlvalue::bind(st, index++, value); });
    return index;
}
} // namespace rowwriter

// Checks every required column before anything is sent to SQLite.
template <typename Partial> void insertRow(SQLite::Database &db, const Partial &row)
{
    const TableDef &table = Partial::tableDef();
    const std::vector<std::string> names = rowwriter::presentColumns(row);
    for (const ColumnDef &column : table.columns) {
        if (column.required() && std::find(names.begin(), names.end(), column.name) == names.end())
            throw MissingColumnError(table, column);
    }
    std::string sql = "INSERT INTO \"" + std::string(table.name) + "\" (";
    std::string values;
    for (std::size_t i = 0; i < names.size(); ++i) {
        sql += (i ? ", \"" : "\"") + names[i] + "\"";
        values += i ? ", ?" : "?";
    }
    SQLite::Statement st(db, sql + ") VALUES (" + values + ")");
    rowwriter::bindPresent(st, row);
    st.exec();
}

// Writes the present slots of `changes` to the rows matching `where` (a clause with `?`
// placeholders for `args`) and returns the number of rows changed.
template <typename Partial, typename... Args>
int updateRows(SQLite::Database &db, const Partial &changes, const std::string &where,
               const Args &...args)
{
    const std::vector<std::string> names = rowwriter::presentColumns(changes);
    if (names.empty())
        return 0;
    std::string sql = "UPDATE \"" + std::string(Partial::tableDef().name) + "\" SET ";
    for (std::size_t i = 0; i < names.size(); ++i)
        sql += (i ? ", \"" : "\"") + names[i] + "\" = ?";
    SQLite::Statement st(db, sql + " WHERE " + where);
    int index = rowwriter::bindPresent(st, changes);
    (sqlvalue::bind(st, index++, args), ...);
    return st.exec();
}
