#pragma once

// The register's search for texts of one or two characters, which a trigram index cannot
// answer: each product is indexed by every pair of neighbouring characters in its lower-cased
// SKU and description, and by each text's last character paired with an end mark. A text of
// two characters is then one term to look up, and a text of one character every term it
// starts. Terms are written in hexadecimal so that any character is a plain ASCII word.

#include <QString>

namespace SQLite {
class Database;
}

// Adds search_grams(sku, description), the terms of one product, to this connection: the
// triggers that keep the index in step with the products call it.
void addSearchGramsFunction(SQLite::Database &db);

// The index query for a lower-cased text of one or two characters.
QString searchGramsQuery(const QString &foldedText);
