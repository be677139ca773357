#pragma once

// The register's catalog read from SQLite a page at a time, for closures on the database
// thread: the products to show for a search text (in stock first, then the rest, each group in
// catalog order), how many match, and the lookups by SKU and by id. A product matches when its
// SKU or description contains the text, ignoring case; the text is used as typed.

#include "register_catalog.h"

#include <optional>

namespace SQLite {
class Database;
}

// Where the next page starts: after this catalog position, in the in-stock group or in the
// sold-out group that follows it.
struct CatalogCursor {
    bool soldOut = false;
    qint64 after = 0;

    bool operator==(const CatalogCursor &) const = default;
};

struct CatalogPage {
    QList<RegisterProduct> products;
    std::optional<CatalogCursor> next; // none after the last match
};

// How far one closure counts, so a keystroke never waits long behind a count: at most so many
// products that may hold the text, among so many catalog positions (the index's own work grows
// with the positions it passes, even where it finds nothing).
struct CountSpan {
    qint64 positions;
    qint64 candidates;
};
inline constexpr CountSpan kMatchCountSpan{.positions = 25000, .candidates = 250};
// A search stops counting past this many matches: beyond it the number tells the cashier
// nothing, and a common text would otherwise read most of the catalog.
inline constexpr qint64 kMatchCountBound = 1000;

// Matches counted over a stretch of the candidates, so that counting a common text over a
// large catalog never holds the database thread for long.
struct MatchCount {
    qint64 matches = 0;
    std::optional<qint64> resumeAfter; // none when every candidate is counted
};

CatalogPage readCatalogPage(SQLite::Database &db, const std::optional<QString> &branchId,
    const QString &searchText, CatalogCursor from, int limit);

// The matches among the products that may hold the text (every product, for no text) after
// catalog position `after`, within one span.
MatchCount countCatalogMatches(
    SQLite::Database &db, const QString &searchText, qint64 after, CountSpan span);

// The products whose SKU is this code (ignoring case and surrounding blanks), as a barcode
// scanner types it: normally one or none.
QList<RegisterProduct> productsWithSku(
    SQLite::Database &db, const std::optional<QString> &branchId, const QString &code);

// These products as the database holds them now; ids it does not have are left out.
QList<RegisterProduct> productsByIds(
    SQLite::Database &db, const std::optional<QString> &branchId, const QStringList &productIds);
