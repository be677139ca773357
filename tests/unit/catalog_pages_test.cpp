// The register's catalog read from SQLite a page at a time: every search text gives exactly the
// products the register's rule gives, in its order, through the index or without it, across
// page and count boundaries; scans and lookups by id read the branch's stock.

#include "data/database.h"
#include "data/row_writer.h"
#include "domain/catalog_pages.h"
#include "settle.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct FixtureProduct {
    const char *id;
    const char *sku;
    const char *description;
    std::optional<qint64> stock; // none: no stock row
};

// Catalog order is insertion order; stock is the branch "b1"'s.
const FixtureProduct kProducts[] = {
    {"p1", "ABC-1", "Copper wire 2.5mm", 3},
    {"p2", "XABCY", "Widget", 0},
    {"p3", "ZZZ-9", "Abc cable", 12},
    {"p4", "100%-CO", "Cotton_shirt \"large\"", 4},
    {"p5", "it's-1", "Tea 50% off", std::nullopt},
    {"p6", "ÉCLAIR-2", "Crème brûlée ÜBER", 7},
    {"p7", "STRASSE", "Straße sign", -2},
    {"p8", "abc-1 ", "Spare abc copper", 9},
    {"p9", "Q_1", "Quote ' and \" marks", 1},
    {"p10", "MIX-ab", "aBc AbC mixed", 0},
    {"p11", "coffee-2KG", "Coffee 2kg bag", 30},
    {"p12", "ΣΟΦΙΑ-1", "Σοφία olive oil", 5},
    {"p13", "\tTAB-7\u00a0", "Tabbed code", 2},
};

// The register's rule, stated plainly: a product matches when its SKU or description contains
// the text, ignoring case, the text used as typed; in stock first, then the rest, each group in
// catalog order.
QStringList expectedIds(const QString &text)
{
    const QString needle = text.toLower();
    QStringList inStock;
    QStringList soldOut;
    for (const FixtureProduct &p : kProducts) {
        const bool found = QString::fromUtf8(p.sku).toLower().contains(needle)
            || QString::fromUtf8(p.description).toLower().contains(needle);
        if (found)
            (p.stock.value_or(0) >= 1 ? inStock : soldOut).append(QString::fromUtf8(p.id));
    }
    return inStock + soldOut;
}

class CatalogPagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        await(database.run([](SQLite::Database &db) {
            for (const FixtureProduct &p : kProducts) {
                insertRow(db,
                    PartialProduct{.id = QString::fromUtf8(p.id),
                        .sku = QString::fromUtf8(p.sku),
                        .description = QString::fromUtf8(p.description),
                        .priceMinor = 100,
                        .costBaseMinor = 50});
                if (p.stock) {
                    insertRow(db,
                        PartialInventoryStock{.productId = QString::fromUtf8(p.id),
                            .branchId = QStringLiteral("b1"),
                            .quantity = *p.stock});
                }
            }
        }));
    }

    // Every page of the search, `limit` rows at a time.
    QStringList pagedIds(const QString &text, int limit, std::optional<QString> branch = kBranch)
    {
        return await(database.run([=](SQLite::Database &db) {
            QStringList ids;
            std::optional<CatalogCursor> cursor = CatalogCursor{};
            while (cursor) {
                const CatalogPage page = readCatalogPage(db, branch, text, *cursor, limit);
                EXPECT_LE(page.products.size(), limit);
                for (const RegisterProduct &p : page.products)
                    ids.append(p.id);
                cursor = page.next;
            }
            return ids;
        }));
    }

    qint64 countedInSpans(const QString &text, CountSpan span)
    {
        return await(database.run([=](SQLite::Database &db) {
            qint64 total = 0;
            std::optional<qint64> after = 0;
            while (after) {
                const MatchCount chunk = countCatalogMatches(db, text, *after, span);
                total += chunk.matches;
                after = chunk.resumeAfter;
            }
            return total;
        }));
    }

    static inline const std::optional<QString> kBranch = QStringLiteral("b1");
    QTemporaryDir dir;
    AppDatabase database{dir.filePath(QStringLiteral("pos.sqlite"))};
};

TEST_F(CatalogPagesTest, SearchFollowsTheRegisterRuleThroughPagesAndCounts)
{
    // Short texts the index cannot serve, indexed ones, case, SKU hits, blanks, SQL and query
    // syntax characters, and letters beyond ASCII.
    const char *texts[] = {"", "a", "A", "ab", "aB", "abc", "ABC", "abc-1", "abc-1 ", " abc", "c",
        "co", "cop", "COPPER", "2kg", "coffee 2", "%", "_", "0%", "%-c", "n_s", "'", "it's", "\"",
        "\"large\"", "' and \"", "*", "abc OR zzz", "NEAR(a b)", "é", "ÉC", "éclair", "crème",
        "BRÛLÉE", "über", "ß", "straße", "STRASSE", "σοφ", "ΣΟΦΊΑ", "nothing here", "  ", "-",
        "copper wire 2.5mm", "wire 2.", "spare abc", "crème brûlée über", "rème brû", "σοφία olive",
        "zzz-9x", "tab-7"};
    for (const char *typed : texts) {
        const QString text = QString::fromUtf8(typed);
        const QStringList expected = expectedIds(text);
        for (const int limit : {1, 2, 5, 100})
            EXPECT_EQ(pagedIds(text, limit), expected) << typed << " limit " << limit;
        for (const CountSpan span :
            {CountSpan{1, 1000}, CountSpan{1000, 1}, CountSpan{4, 2}, CountSpan{1000, 1000}}) {
            EXPECT_EQ(countedInSpans(text, span), expected.size())
                << typed << " span " << span.positions << " " << span.candidates;
        }
    }
}

TEST_F(CatalogPagesTest, WithoutABranchEverythingIsSoldOutInCatalogOrder)
{
    EXPECT_EQ(pagedIds(QStringLiteral("abc"), 2, std::nullopt),
        QStringList({"p1", "p2", "p3", "p8", "p10"}));
}

TEST_F(CatalogPagesTest, PagesCarryTheBranchStock)
{
    const CatalogPage page = await(database.run([](SQLite::Database &db) {
        return readCatalogPage(db, kBranch, QStringLiteral("ABC"), {}, 2);
    }));
    ASSERT_EQ(page.products.size(), 2);
    EXPECT_EQ(page.products[0],
        (RegisterProduct{.position = 1,
            .id = QStringLiteral("p1"),
            .sku = QStringLiteral("ABC-1"),
            .description = QStringLiteral("Copper wire 2.5mm"),
            .priceMinor = 100,
            .costBaseMinor = 50,
            .stock = 3}));
    EXPECT_EQ(page.products[1].stock, 12);
    EXPECT_EQ(page.next, (CatalogCursor{.soldOut = false, .after = 3}));
}

TEST_F(CatalogPagesTest, ScannedCodesMatchWholeSkusIgnoringCaseAndBlanks)
{
    const std::pair<const char *, QStringList> scans[] = {
        {"abc-1", {"p1", "p8"}}, // "abc-1 " is the same code with a trailing blank
        {"  xabcy ", {"p2"}},
        {"Q_1", {"p9"}},
        {"q_", {}},
        {"éclair-2", {"p6"}},
        {"it's-1", {"p5"}},
        {"ABC", {}},
        {"widget", {}}, // a description is not a code
        {"%", {}},
        {"TAB-7", {"p13"}}, // a tab before it and a no-break space after it
        {"ÉCLAIR-2", {"p6"}},
        {"", {}},
    };
    for (const auto &[code, expected] : scans) {
        const QList<RegisterProduct> found
            = await(database.run([scanned = QString::fromUtf8(code)](SQLite::Database &db) {
                  return productsWithSku(db, kBranch, scanned);
              }));
        QStringList ids;
        for (const RegisterProduct &p : found)
            ids.append(p.id);
        EXPECT_EQ(ids, expected) << code;
    }
}

TEST_F(CatalogPagesTest, ProductsByIdsLeaveOutUnknownOnesAndReadStock)
{
    const QList<RegisterProduct> found = await(database.run([](SQLite::Database &db) {
        return productsByIds(db, kBranch, {"p7", "gone", "p5", "p3"});
    }));
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].id, QStringLiteral("p7"));
    EXPECT_EQ(found[0].stock, -2);
    EXPECT_EQ(found[1].stock, 0); // no stock row
    EXPECT_EQ(found[2].stock, 12);
}

// A catalog where most products hold none of the texts and the few that do come last: each text
// still gives its first page, through the index for texts of one and two characters too.
TEST_F(CatalogPagesTest, FirstPagesOfRareTextsInALargeCatalog)
{
    await(database.transaction([](SQLite::Database &db) {
        const auto add = [&db](const QString &id, const QString &sku, const QString &description) {
            insertRow(db,
                PartialProduct{.id = id,
                    .sku = sku,
                    .description = description,
                    .priceMinor = 100,
                    .costBaseMinor = 50});
            insertRow(db,
                PartialInventoryStock{
                    .productId = id, .branchId = QStringLiteral("b1"), .quantity = 5});
        };
        for (int i = 0; i < 3000; ++i) {
            add(QStringLiteral("f%1").arg(i), QStringLiteral("PT-%1").arg(i),
                QStringLiteral("Paint tape %1 mm").arg(i % 7));
        }
        add(QStringLiteral("claw"), QStringLiteral("HW-0001"), QStringLiteral("Claw hammer 16oz"));
        add(QStringLiteral("drill"), QStringLiteral("HW-0002"), QStringLiteral("Drill bit set"));
        add(QStringLiteral("hex"), QStringLiteral("5012345678900"), QStringLiteral("Hex key"));
    }));
    const std::pair<const char *, QStringList> pages[] = {
        {"C", {"p1", "p3", "p4", "p6"}},
        {"Cl", {"p6", "claw"}},
        {"cla", {"p6", "claw"}},
        {"dr", {"drill"}},
        {"x", {"hex", "p2", "p10"}},
        {"zz", {"p3"}},
        {"é", {"p6"}},
        {"ß", {"p7"}},
        {"mmer", {"claw"}},
        {"bit", {"drill"}},
        {"hw-0002", {"drill"}},
        {"5012345678900", {"hex"}},
        {"q", {"p9"}},
        {"ox", {}},
        {"no such thing", {}},
    };
    for (const auto &[typed, expected] : pages) {
        const QStringList firstPage = await(
            database.run([text = QString::fromUtf8(typed)](SQLite::Database &db) {
                QStringList ids;
                for (const RegisterProduct &p : readCatalogPage(db, kBranch, text, {}, 4).products)
                    ids.append(p.id);
                return ids;
            }));
        EXPECT_EQ(firstPage, expected) << typed;
    }
}

// The index follows the products table whatever writes it.
TEST_F(CatalogPagesTest, TheIndexFollowsChangedAndRemovedProducts)
{
    await(database.run([](SQLite::Database &db) {
        db.exec("UPDATE products SET description = 'Renamed spool' WHERE id = 'p1'");
        db.exec("DELETE FROM products WHERE id = 'p3'");
    }));
    EXPECT_EQ(pagedIds(QStringLiteral("abc"), 100), QStringList({"p1", "p8", "p2", "p10"}));
    EXPECT_EQ(pagedIds(QStringLiteral("spool"), 100), QStringList({"p1"}));
    EXPECT_EQ(pagedIds(QStringLiteral("cable"), 100), QStringList());
    EXPECT_EQ(pagedIds(QStringLiteral("sp"), 100), QStringList({"p1", "p8"}));
    EXPECT_EQ(pagedIds(QStringLiteral("zz"), 100), QStringList());
}

} // namespace
