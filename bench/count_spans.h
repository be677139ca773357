#pragma once

// The count of a search's matches made as the register makes it, a span at a time up to its
// bound, timing each span: a keystroke waits behind at most one of them.

#include "domain/catalog_pages.h"

#include <QElapsedTimer>
#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <optional>

// The longest span in milliseconds; the empty text is counted to the end, as the register
// counts the whole catalog.
inline double longestCountSpanMs(SQLite::Database &db, const QString &text)
{
    double longest = 0;
    qint64 total = 0;
    std::optional<qint64> after = 0;
    while (after && (text.isEmpty() || total <= kMatchCountBound)) {
        QElapsedTimer took;
        took.start();
        const MatchCount span = countCatalogMatches(db, text, *after, kMatchCountSpan);
        longest = std::max(longest, double(took.nsecsElapsed()) / 1e6);
        total += span.matches;
        after = span.resumeAfter;
    }
    return longest;
}
