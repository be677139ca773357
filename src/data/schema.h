#pragma once

#include <SQLiteCpp/Database.h>

struct TableDef;

inline constexpr int kSchemaVersion = 15;

// Creates a new database at the current version, or upgrades an older one step by step.
// Runs in one transaction, so a failed upgrade leaves the file as it was. Adds to the connection
// the functions the schema's triggers call, so every connection that writes opens through here.
void migrateSchema(SQLite::Database &db);

// The file's journal as the terminal keeps it: a write-ahead log beside it, each commit synced.
void useWriteAheadLog(SQLite::Database &db);

// Empties a table within the caller's transaction, the products' search index with the products.
void deleteAllRows(SQLite::Database &db, const TableDef &table);
