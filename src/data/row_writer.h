#pragma once

// Inserts and updates from partial rows: only the present slots reach the statement, so the
// database applies its defaults to the rest.

#include "sql_values.h"
#include "tables.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class MissingColumnError : public std::invalid_argument
{
public:
    MissingColumnError(const TableDef &table, const ColumnDef &column)
        : std::invalid_argument(
            std::string("Missing required column ") + table.name + "." + column.name)
    {
    }
};

namespace rowwriter {
// Column names are string literals of tables.h: the same row type gives the same addresses, so
// a bulk load recognises its repeated column set cheaply.
template <typename Partial> std::vector<const char *> presentColumns(const Partial &row)
{
    std::vector<const char *> names;
    row.forEachPresent([&](const char *column, const auto &) { names.push_back(column); });
    return names;
}

// Whether `row` gives exactly `columns`, in order; allocates nothing, as it runs for every row.
template <typename Partial>
bool givesColumns(const Partial &row, const std::vector<const char *> &columns)
{
    std::size_t count = 0;
    bool same = true;
    row.forEachPresent([&](const char *column, const auto &) {
        same = same && count < columns.size() && columns[count] == column;
        ++count;
    });
    return same && count == columns.size();
}

template <typename Partial> int bindPresent(SQLite::Statement &st, const Partial &row)
{
    int index = 1;
    row.forEachPresent(
        [&](const char *, const auto &value) { sqlvalue::bind(st, index++, value); });
    return index;
}
} // namespace rowwriter

// Inserts partial rows, checking every required column before anything is sent to SQLite. Rows
// that give the same columns reuse one prepared statement, as bulk loads do.
template <typename Partial> class RowInserter
{
public:
    explicit RowInserter(SQLite::Database &db)
        : m_db(db)
    {
    }

    void insert(const Partial &row)
    {
        if (m_statement && rowwriter::givesColumns(row, m_columns))
            m_statement->reset();
        else
            prepare(rowwriter::presentColumns(row));
        rowwriter::bindPresent(*m_statement, row);
        m_statement->exec();
    }

private:
    void prepare(std::vector<const char *> names)
    {
        const TableDef &table = Partial::tableDef();
        for (const ColumnDef &column : table.columns) {
            const auto given
                = [&](const char *name) { return std::strcmp(name, column.name) == 0; };
            if (column.required() && std::none_of(names.begin(), names.end(), given))
                throw MissingColumnError(table, column);
        }
        std::string sql = "INSERT INTO \"" + std::string(table.name) + "\" (";
        std::string values;
        for (std::size_t i = 0; i < names.size(); ++i) {
            sql += (i ? ", \"" : "\"") + std::string(names[i]) + "\"";
            values += i ? ", ?" : "?";
        }
        m_statement = std::make_unique<SQLite::Statement>(m_db, sql + ") VALUES (" + values + ")");
        m_columns = std::move(names);
    }

    SQLite::Database &m_db;
    std::unique_ptr<SQLite::Statement> m_statement;
    std::vector<const char *> m_columns;
};

template <typename Partial> void insertRow(SQLite::Database &db, const Partial &row)
{
    RowInserter<Partial>(db).insert(row);
}

// Writes the present slots of `changes` to the rows matching `where` (a clause with `?`
// placeholders for `args`) and returns the number of rows changed.
template <typename Partial, typename... Args>
int updateRows(
    SQLite::Database &db, const Partial &changes, const std::string &where, const Args &...args)
{
    const std::vector<const char *> names = rowwriter::presentColumns(changes);
    if (names.empty())
        return 0;
    std::string sql = "UPDATE \"" + std::string(Partial::tableDef().name) + "\" SET ";
    for (std::size_t i = 0; i < names.size(); ++i)
        sql += (i ? ", \"" : "\"") + std::string(names[i]) + "\" = ?";
    SQLite::Statement st(db, sql + " WHERE " + where);
    int index = rowwriter::bindPresent(st, changes);
    (sqlvalue::bind(st, index++, args), ...);
    return st.exec();
}
