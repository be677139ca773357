#pragma once

// Reads a bootstrap reply's text once, front to back, and inserts each element of its catalog
// arrays as soon as the element ends, so no document of the whole catalog is ever built: a
// million products cost the terminal their reply's bytes and little more.

#include "data/tables.h"
#include "utils/json.h"

#include <SQLiteCpp/Database.h>

#include <span>
#include <string_view>

// How a column's value is written in an element of the reply. Prices, costs and stock are never
// below zero: a reply that says otherwise is malformed.
enum class Sent { text, optionalText, amountText, integer, count, flag };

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

// Replaces the rows of the sections' tables with the elements of their arrays, each checked as
// it arrives. Returns the reply's other members (tenant, runtime settings) as an object. Throws
// Json::parse_error for malformed text and JsonShapeError for a reply of the wrong shape; what
// was changed before stays for the caller's transaction to roll back.
Json replaceBootstrapSections(
    SQLite::Database &db, std::string_view reply, std::span<const Section> sections);
