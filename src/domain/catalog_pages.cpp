#include "catalog_pages.h"

#include "data/search_grams.h"
#include "data/sql_values.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr qint64 kCatalogEnd = std::numeric_limits<qint64>::max();
constexpr qint64 kNoLimit = -1;

// The trigram index finds texts of three characters or more; shorter ones have an index of
// their own (search_grams.h).
constexpr qsizetype kIndexedLength = 3;

const std::string kProductColumns = "p.rowid, p.id, p.sku, p.description, "
                                    "p.manufacturer_part_number, p.price_minor, p.cost_base_minor, "
                                    "p.requires_serial";

std::string_view view(const SQLite::Column &column)
{
    const char *start = column.getText(); // before getBytes, as SQLite asks
    return {start, static_cast<std::size_t>(column.getBytes())};
}

QString columnText(const SQLite::Column &column)
{
    const std::string_view bytes = view(column);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool isAscii(std::string_view bytes)
{
    return std::all_of(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A search text lower-cased once, and the test of a product's text against it.
class FoldedText
{
public:
    explicit FoldedText(const QString &typed)
        : m_folded(typed.toLower())
        , m_utf8(m_folded.toStdString())
        , m_ascii(isAscii(m_utf8))
    {
    }

    bool isEmpty() const { return m_folded.isEmpty(); }
    // No product's text holds a NUL.
    bool matchesNothing() const { return m_folded.contains(QChar(u'\0')); }
    // The index that finds the products holding the text, and what it is asked.
    std::string indexTable() const { return byTrigrams() ? "product_search" : "product_grams"; }
    QString indexQuery() const
    {
        return byTrigrams() ? trigramQuery() : searchGramsQuery(m_folded);
    }

    bool foundIn(std::string_view bytes) const
    {
        if (!isAscii(bytes))
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))
                .toLower()
                .contains(m_folded);
        // Lower-casing keeps ASCII text ASCII, where only an ASCII text can be found.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return m_ascii
            && std::search(bytes.begin(), bytes.end(), m_utf8.begin(), m_utf8.end(),
                   [&lower](char a, char b) { return lower(a) == b; })
            != bytes.end();
    }

private:
    bool byTrigrams() const { return m_folded.toUcs4().size() >= kIndexedLength; }

    // Every trigram of the text once, each a quoted FTS5 string (a quote inside doubled, so
    // nothing typed is query syntax), all required but not as a phrase: a product holding the
    // text holds each of them, and requiring the overlapping ones too keeps out most products
    // that hold the pieces apart (a SKU's digits elsewhere in another SKU) without reading
    // where each one stands.
    QString trigramQuery() const
    {
        const QList<uint> characters = m_folded.toUcs4();
        QStringList trigrams;
        for (qsizetype from = 0; from + kIndexedLength <= characters.size(); ++from) {
            const QString trigram = QString::fromUcs4(
                reinterpret_cast<const char32_t *>(characters.data() + from), kIndexedLength);
            const QString term
                = u'"' + QString(trigram).replace(u'"', QStringLiteral("\"\"")) + u'"';
            if (!trigrams.contains(term))
                trigrams.append(term);
        }
        return trigrams.join(QStringLiteral(" AND "));
    }

    QString m_folded;
    std::string m_utf8;
    bool m_ascii;
};

// The products after one catalog position up to another, in catalog order, at most `limit` of
// them (-1: no limit): those the index finds for the text, or all of them for no text. Each
// found still has to be tested against the text, as the trigram index folds case its own way.
SQLite::Statement candidates(
    SQLite::Database &db, const FoldedText &text, qint64 after, qint64 upTo, qint64 limit)
{
    const std::string index = text.indexTable();
    SQLite::Statement rows(db,
        text.isEmpty() ? "SELECT " + kProductColumns
                + " FROM products p WHERE p.rowid > ? AND p.rowid <= ? ORDER BY p.rowid LIMIT ?"
                       : "SELECT " + kProductColumns + " FROM " + index
                + " JOIN products p ON p.rowid = " + index + ".rowid WHERE " + index
                + " MATCH ? AND " + index + ".rowid > ? AND " + index + ".rowid <= ? ORDER BY "
                + index + ".rowid LIMIT ?");
    int parameter = 1;
    if (!text.isEmpty())
        sqlvalue::bind(rows, parameter++, text.indexQuery());
    sqlvalue::bind(rows, parameter++, after);
    sqlvalue::bind(rows, parameter++, upTo);
    sqlvalue::bind(rows, parameter, limit);
    return rows;
}

bool isPrintableAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u' ' && c <= u'~'; });
}

// The products whose SKU may be this code, in catalog order, through the schema's two SKU
// indexes: a printable-ASCII SKU is equal ignoring case and blanks exactly when its key is the
// code's case-folded form, and any other SKU is always a candidate.
SQLite::Statement skuCandidates(SQLite::Database &db, const QString &code)
{
    SQLite::Statement rows(db,
        "SELECT " + kProductColumns
            + " FROM products p INDEXED BY products_by_sku_key WHERE lower(trim(p.sku)) = ? "
              "UNION ALL SELECT "
            + kProductColumns
            + " FROM products p INDEXED BY products_with_unusual_sku "
              "WHERE p.sku GLOB '*[^ -~]*' ORDER BY 1");
    const QString key = code.toCaseFolded();
    if (isPrintableAscii(key))
        sqlvalue::bind(rows, 1, key);
    return rows; // else the key stays NULL, which no SKU equals
}

bool matches(SQLite::Statement &row, const FoldedText &text)
{
    return text.foundIn(view(row.getColumn(2))) || text.foundIn(view(row.getColumn(3)));
}

RegisterProduct productAt(SQLite::Statement &row, qint64 stock)
{
    return {.position = row.getColumn(0).getInt64(),
        .id = columnText(row.getColumn(1)),
        .sku = columnText(row.getColumn(2)),
        .description = columnText(row.getColumn(3)),
        .partNumber = columnText(row.getColumn(4)),
        .priceMinor = row.getColumn(5).getInt64(),
        .costBaseMinor = row.getColumn(6).getInt64(),
        .stock = stock,
        .requiresSerial = row.getColumn(7).getInt() != 0};
}

// The branch's quantity of one product at a time; without a branch nothing is in stock.
class BranchStock
{
public:
    BranchStock(SQLite::Database &db, const std::optional<QString> &branchId)
        : m_branchId(branchId ? branchId->toStdString() : std::string())
        , m_hasBranch(branchId.has_value())
        , m_quantity(
              db, "SELECT quantity FROM inventory_stock WHERE product_id = ? AND branch_id = ?")
    {
        m_quantity.bindNoCopy(2, m_branchId);
    }

    // The id as the product row holds it, valid until that row's statement steps on.
    qint64 of(const char *productId)
    {
        if (!m_hasBranch)
            return 0;
        m_quantity.reset();
        m_quantity.bindNoCopy(1, productId);
        return m_quantity.executeStep() ? m_quantity.getColumn(0).getInt64() : 0;
    }

private:
    std::string m_branchId;
    bool m_hasBranch;
    SQLite::Statement m_quantity;
};

} // namespace

CatalogPage readCatalogPage(SQLite::Database &db, const std::optional<QString> &branchId,
    const QString &searchText, CatalogCursor from, int limit)
{
    const FoldedText text(searchText);
    CatalogPage page;
    if (text.matchesNothing())
        return page;
    BranchStock stock(db, branchId);
    CatalogCursor cursor = from;
    if (!branchId)
        cursor.soldOut = true;
    // A first page keeps the sold-out matches it passes: where the in-stock group ends within
    // it, the page goes on with them instead of reading the matches a second time.
    const bool keepSoldOut = !cursor.soldOut && cursor.after == 0;
    QList<RegisterProduct> soldOutPassed;
    for (;;) {
        SQLite::Statement rows = candidates(db, text, cursor.after, kCatalogEnd, kNoLimit);
        while (page.products.size() < limit && rows.executeStep()) {
            cursor.after = rows.getColumn(0).getInt64();
            if (!matches(rows, text))
                continue;
            const qint64 quantity = stock.of(rows.getColumn(1).getText());
            if ((quantity < 1) == cursor.soldOut)
                page.products.append(productAt(rows, quantity));
            else if (keepSoldOut && soldOutPassed.size() < limit)
                soldOutPassed.append(productAt(rows, quantity));
        }
        if (page.products.size() == limit) {
            page.next = cursor;
            return page;
        }
        if (cursor.soldOut)
            return page;
        if (keepSoldOut) {
            // Every sold-out match was passed; fewer than a page's worth were kept only when
            // there are no more.
            page.products.append(soldOutPassed.first(
                std::min<qsizetype>(soldOutPassed.size(), limit - page.products.size())));
            if (page.products.size() == limit)
                page.next = CatalogCursor{.soldOut = true, .after = page.products.last().position};
            return page;
        }
        cursor = {.soldOut = true};
    }
}

MatchCount countCatalogMatches(
    SQLite::Database &db, const QString &searchText, qint64 after, CountSpan span)
{
    const FoldedText text(searchText);
    if (text.matchesNothing())
        return {};
    const qint64 last = db.execAndGet("SELECT IFNULL(MAX(rowid), 0) FROM products").getInt64();
    const qint64 upTo = after < last - span.positions ? after + span.positions : last;
    MatchCount count;
    qint64 read = 0;
    if (text.isEmpty()) {
        // Every product matches: counted without reading the rows, which costs too little to
        // limit beside the positions.
        SQLite::Statement rows(db, "SELECT COUNT(*) FROM products WHERE rowid > ? AND rowid <= ?");
        sqlvalue::bind(rows, 1, after);
        sqlvalue::bind(rows, 2, upTo);
        rows.executeStep();
        count.matches = rows.getColumn(0).getInt64();
    } else {
        SQLite::Statement rows = candidates(db, text, after, upTo, span.candidates);
        while (rows.executeStep()) {
            ++read;
            after = rows.getColumn(0).getInt64();
            if (matches(rows, text))
                ++count.matches;
        }
    }
    if (read == span.candidates)
        count.resumeAfter = after;
    else if (upTo < last)
        count.resumeAfter = upTo;
    return count;
}

QList<RegisterProduct> productsWithSku(
    SQLite::Database &db, const std::optional<QString> &branchId, const QString &code)
{
    const QString wanted = code.trimmed();
    QList<RegisterProduct> found;
    BranchStock stock(db, branchId);
    SQLite::Statement rows = skuCandidates(db, wanted);
    while (rows.executeStep()) {
        if (columnText(rows.getColumn(2)).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            found.append(productAt(rows, stock.of(rows.getColumn(1).getText())));
    }
    return found;
}

QList<RegisterProduct> productsByIds(
    SQLite::Database &db, const std::optional<QString> &branchId, const QStringList &productIds)
{
    BranchStock stock(db, branchId);
    SQLite::Statement row(db, "SELECT " + kProductColumns + " FROM products p WHERE p.id = ?");
    QList<RegisterProduct> found;
    for (const QString &id : productIds) {
        row.reset();
        sqlvalue::bind(row, 1, id);
        if (row.executeStep())
            found.append(productAt(row, stock.of(row.getColumn(1).getText())));
    }
    return found;
}
