#pragma once

#include <SQLiteCpp/Database.h>

inline constexpr int kSchemaVersion = 11;

// Creates a new database at the current version, or upgrades an older one step by step.
// Runs in one transaction, so a failed upgrade leaves the file as it was.
void migrateSchema(SQLite::Database &db);
