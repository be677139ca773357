#pragma once

// A prepared statement that binds text by pointer and length, which SQLite::Statement cannot:
// text read in place from a large reply is bound without a copy of its own.

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3_stmt;

class PreparedInsert
{
public:
    PreparedInsert(SQLite::Database &db, const std::string &sql);

    void bindNull(int index);
    void bind(int index, std::int64_t value);
    // `lasting` text must stay unchanged until run(); other text is copied at once.
    void bind(int index, std::string_view text, bool lasting);
    // Runs the statement and makes it ready for the next row's values. Throws
    // SQLite::Exception, worded by SQLite, when the row is refused.
    void run();

private:
    void check(int result) const;

    sqlite3 *m_db;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> m_statement;
};
