/*
 * Drives one SQLite statement through its cycle: the constructor compiles it, the bind calls fill
 * placeholders numbered from 1, and run() executes it and rewinds it for the next row. A reset
 * keeps old bindings, so each row must bind every placeholder again, with NULL where it has no
 * value.
 */
#include "prepared_insert.h"

#include <sqlite3.h>

PreparedInsert::PreparedInsert(SQLite::Database &db, const std::string &sql)
    : m_db(db.getHandle())
    , m_statement(nullptr, sqlite3_finalize)
{
    sqlite3_stmt *statement = nullptr;
    check(sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &statement, nullptr));
    m_statement.reset(statement);
}

void PreparedInsert::check(int result) const
{
    if (result != SQLITE_OK)
        throw SQLite::Exception(m_db, result);
}

void PreparedInsert::bindNull(int index)
{
    check(sqlite3_bind_null(m_statement.get(), index));
}

void PreparedInsert::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_statement.get(), index, value));
}

void PreparedInsert::bind(int index, std::string_view text, bool lasting)
{
    // A view whose data pointer is null binds NULL, not an empty string.
    check(sqlite3_bind_text64(m_statement.get(), index, text.data(), text.size(),
        lasting ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8));
}

void PreparedInsert::run()
{
    const int result = sqlite3_step(m_statement.get());
    if (result != SQLITE_DONE)
        throw SQLite::Exception(m_db, result);
    check(sqlite3_reset(m_statement.get()));
}
