// Replacing the local catalog from a bootstrap reply: all of it, or nothing.

#include "canned_http_server.h"
#include "data/api_client.h"
#include "data/database.h"
#include "data/pos_repository.h"
#include "data/row_writer.h"
#include "data/secure_store.h"
#include "data/session.h"
#include "database_reads.h"
#include "settle.h"
#include "utils/json.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Hydrates a real SQLite file from bootstrap replies and checks that a good reply replaces the
// catalog while a bad one changes nothing. The helpers build a small valid reply that tests alter
// as JSON or as text before passing it to the repository. Tests of a bad reply store a good one
// first, so there is an old catalog whose row counts can prove that the failed attempt was undone.
// Members outside the four catalog lists come back as the result of hydrate.
Json product(const char *id, const char *price = "1250")
{
    return {{"id", id}, {"sku", std::string("SKU-") + id}, {"manufacturerPartNumber", nullptr},
        {"hsCode", "1905.90"}, {"description", std::string("Product ") + id}, {"priceMinor", price},
        {"costBaseMinor", "900"}, {"requiresSerial", false}};
}

// The sizes here are the numbers the tests expect: two products, two stock rows for p1 in
// different branches, one employee and two currencies. Money and rates are sent as text and
// quantities as numbers, and the bad replies further down break exactly these forms.
Json reply()
{
    // Braces become a JSON object only when each element is a pair starting with a string, and
    // otherwise an array. The extra pair of braces around a single employee is therefore what
    // makes it a list of one.
    return {{"products", {product("p1"), product("p2", "0")}},
        {"stock",
            {{{"productId", "p1"}, {"branchId", "b1"}, {"quantity", 7}, {"reorderThreshold", 2}},
                {{"productId", "p1"}, {"branchId", "b2"}, {"quantity", 3},
                    {"reorderThreshold", 0}}}},
        {"employees",
            {{{"id", "e1"}, {"fullName", "Ann"}, {"role", "CASHIER"}, {"pinHash", "$2b$10$x"}}}},
        {"currencies",
            {{{"code", "USD"}, {"name", "US Dollar"}, {"isBase", true}, {"rateToBase", "1000000"},
                 {"minorUnitDigits", 2}},
                {{"code", "ZWG"}, {"name", "Zimbabwe Gold"}, {"isBase", false},
                    {"rateToBase", "13500000"}, {"minorUnitDigits", 2}}}},
        {"runtimeSettings", {{"fiscalizationEnabled", true}}}};
}

// The reply as it arrives over the wire.
QByteArray text(const Json &reply)
{
    // dump() without an indent writes no spaces, and the tests that search this text for a member
    // such as "quantity":7 depend on that.
    return QByteArray::fromStdString(reply.dump());
}

// Gives each test an empty database file in its own temporary folder, and reads it back with plain
// SQL rather than through the repository under test.
class CatalogHydrationTest : public testing::Test
{
protected:
    qint64 count(const char *table)
    {
        // A table name cannot be bound as a parameter, so it is joined into the statement. Callers
        // pass fixed names only.
        return await(database.run([table = std::string(table)](SQLite::Database &db) {
            return db.execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
        }));
    }

    // The products the register's search index finds for a text, after checking the index
    // against the products table.
    qint64 searchHits(const char *text)
    {
        return await(database.run([text = std::string(text)](SQLite::Database &db) {
            // FTS5 takes commands as inserts into the column named after the table. With rank 1
            // the check also compares the index with the products, and a mismatch raises an error
            // that fails the calling test.
            db.exec("INSERT INTO product_search (product_search, rank) "
                    "VALUES ('integrity-check', 1)");
            SQLite::Statement hits(
                db, "SELECT COUNT(*) FROM product_search WHERE product_search MATCH ?");
            // The double quotes make FTS5 read the text as one phrase instead of as query syntax,
            // so a space does not split it into separate terms.
            hits.bind(1, '"' + text + '"');
            hits.executeStep();
            return hits.getColumn(0).getInt64();
        }));
    }

    // Declared first so that it is destroyed last: the database closes its file before the folder
    // is removed.
    QTemporaryDir dir;
    AppDatabase database{dir.filePath(QStringLiteral("orvane_pos.sqlite"))};
    PosRepository repository{database};
};

TEST_F(CatalogHydrationTest, StoresEveryTableAsSent)
{
    await(repository.hydrate(text(reply())));

    const QList<Product> products = await(allProducts(database));
    ASSERT_EQ(products.size(), 2);
    // The price arrives as the text "1250" and is stored as the number 1250, and the null part
    // number becomes an empty optional.
    EXPECT_EQ(products[0],
        (Product{.id = QStringLiteral("p1"),
            .sku = QStringLiteral("SKU-p1"),
            .manufacturerPartNumber = std::nullopt,
            .hsCode = QStringLiteral("1905.90"),
            .description = QStringLiteral("Product p1"),
            .priceMinor = 1250,
            .costBaseMinor = 900,
            .requiresSerial = false}));
    EXPECT_EQ(products[1].priceMinor, 0); // a gift is no price below zero
    EXPECT_EQ(count("inventory_stock"), 2); // both branches are kept
    EXPECT_EQ(count("employees"), 1);
    // The row is read without checking that it exists, which holds because the reply above
    // contains ZWG.
    const Currency zwg = await(database.run([](SQLite::Database &db) {
        SQLite::Statement st(db, Tables::currencies.selectAllSql() + " WHERE code = 'ZWG'");
        return *readFirstRow<Currency>(st);
    }));
    EXPECT_EQ(zwg.rateToBase, u"13500000");
    EXPECT_FALSE(zwg.isBase);
}

TEST_F(CatalogHydrationTest, NextReplyReplacesCatalogButKeepsHistory)
{
    await(repository.hydrate(text(reply())));
    // This sale names e1 as its cashier, an employee the next reply no longer contains.
    await(database.run([](SQLite::Database &db) {
        insertRow(db,
            PartialSale{.id = QStringLiteral("s1"),
                .branchId = QStringLiteral("b1"),
                .terminalId = QStringLiteral("t1"),
                .cashierId = QStringLiteral("e1"),
                .currencyCode = QStringLiteral("USD"),
                .totalMinor = 1250,
                .completedAt = QDateTime::currentDateTimeUtc()});
    }));

    // Empty lists are a valid reply and clear their tables. A list that is absent is an error
    // instead, as the MissingArray case shows.
    Json empty = {{"products", Json::array()}, {"stock", Json::array()},
        {"employees", Json::array()}, {"currencies", Json::array()}};
    await(repository.hydrate(text(empty)));
    for (const char *table : {"products", "inventory_stock", "employees", "currencies"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_EQ(count("sales"), 1); // the removed cashier's sale stays
}

// The search index is emptied with the old catalog and filled with the new one, and keeps
// following the products afterwards.
TEST_F(CatalogHydrationTest, NextReplyReplacesTheSearchIndex)
{
    await(repository.hydrate(text(reply())));
    Json next = reply();
    // p1 disappears, p2 stays and p3 is new, so one reply covers removal, replacement and
    // addition.
    next["products"] = {product("p2"), product("p3")};
    // Both stock rows belong to p1, which this reply no longer lists.
    next["stock"] = Json::array();
    await(repository.hydrate(text(next)));
    // The text ends in the middle of p2 and p3 and still finds both, so the index matches parts of
    // words.
    EXPECT_EQ(searchHits("Product p"), 2);
    EXPECT_EQ(searchHits("Product p1"), 0);
    EXPECT_EQ(searchHits("Product p3"), 1);

    // Deletes behind the repository's back. The next search runs the integrity check again, so it
    // fails if the index did not follow the table.
    await(database.run(
        [](SQLite::Database &db) { db.exec("DELETE FROM products WHERE id = 'p3'"); }));
    EXPECT_EQ(searchHits("Product p"), 1);
}

// A large catalog arrives in small pieces over a socket; one cut off in the middle of its
// products fails whole and leaves the catalog that was there.
TEST_F(CatalogHydrationTest, ReadsAReplyThatArrivesInPieces)
{
    Json large = reply();
    // The two products of the basic reply plus numbers 3 to 2000 make 2000.
    for (int n = 3; n <= 2000; ++n)
        large["products"].push_back(product(("p" + std::to_string(n)).c_str()));
    large["tenant"] = {{"companyName", "Acme"}, {"logoDataUrl", nullptr}};
    const QByteArray whole = text(large);
    CannedHttpServer server({.body = whole, .pieceBytes = 700});
    TerminalSession session(std::make_unique<MemorySecureStore>());
    ApiClient api(session, server.url(QStringLiteral("/api")));

    // The catalog lists are left out of the result, and only the settings and the tenant come
    // back.
    const Json others = await(repository.hydrate(await(api.bootstrap())));
    EXPECT_EQ(count("products"), 2000);
    EXPECT_EQ(
        others, (Json{{"runtimeSettings", large["runtimeSettings"]}, {"tenant", large["tenant"]}}));

    // Products make up nearly all of the text, so half of it ends among them, after many rows
    // could already have been written.
    server.setReply({.body = whole.left(whole.size() / 2), .pieceBytes = 700});
    const Outcome<Json> cut = settle(repository.hydrate(await(api.bootstrap())));
    EXPECT_TRUE(errorAs<Json::parse_error>(cut.error)) << errorText(cut.error);
    // The old 2000 are still there, neither emptied nor partly replaced.
    EXPECT_EQ(count("products"), 2000);
    EXPECT_EQ(count("inventory_stock"), 2);
    EXPECT_EQ(count("employees"), 1);
    EXPECT_EQ(count("currencies"), 2);
}

// A number no double holds is malformed text, refused as such, wherever it stands.
TEST_F(CatalogHydrationTest, RefusesANumberPastADoublesRange)
{
    await(repository.hydrate(text(reply())));
    // One in a catalog row, one among the other members.
    const std::pair<const char *, const char *> spoils[] = {
        {"\"quantity\":7", "\"quantity\":1e999999999999999"},
        {"\"fiscalizationEnabled\":true", "\"fiscalizationEnabled\":1e999999999999999"},
    };
    for (const auto &[sent, spoiled] : spoils) {
        // If the text to replace were not found, the reply would stay valid and the parse error
        // expected below would be missing, so the test cannot pass by accident.
        const QByteArray bad = text(reply()).replace(sent, spoiled);

        const Outcome<Json> outcome = settle(repository.hydrate(bad));
        EXPECT_TRUE(errorAs<Json::parse_error>(outcome.error))
            << spoiled << errorText(outcome.error);
        EXPECT_EQ(count("products"), 2);
        EXPECT_EQ(count("inventory_stock"), 2);
    }
}

// Text as a back office may write it: escapes, characters beyond ASCII, members and nesting the
// terminal does not take, and numbers of every form among the other members.
TEST_F(CatalogHydrationTest, StoresTextAndSkipsMembersAsWritten)
{
    Json sent = reply();
    // The unknown member mixes text, a fraction, null and nested containers inside a product.
    // Skipping it must leave the reader at the right place for the fields and products that
    // follow.
    sent["products"][0]["extra"] = {{"tags", {"a", 1.5, nullptr, {{"deep", Json::array()}}}}};
    sent["tenant"] = {{"companyName", "Caf\u00e9"}, {"ratio", 0.25}, {"big", -3e10}};
    // Edited as text because dump() writes characters beyond ASCII directly, so escapes like these
    // have to be put in by hand.
    std::string written = sent.dump();
    const std::string plain = "\"Product p1\"";
    written.replace(
        written.find(plain), plain.size(), R"("Caf\u00e9 \"Deluxe\"\n\ud83d\ude00 12\/pack €")");

    const Json others = await(repository.hydrate(QByteArray::fromStdString(written)));
    const QList<Product> products = await(allProducts(database));
    ASSERT_EQ(products.size(), 2);
    EXPECT_EQ(
        products[0].description, QStringLiteral("Caf\u00e9 \"Deluxe\"\n\U0001F600 12/pack \u20ac"));
    // The product after the altered one is intact, so the escapes did not shift the reading.
    EXPECT_EQ(products[1].description, u"Product p2");
    EXPECT_EQ(others["tenant"], sent["tenant"]);
    EXPECT_EQ(others["runtimeSettings"], sent["runtimeSettings"]);
}

// One way to break the valid reply, with the text its error must contain. The name becomes part of
// the test's name, so it has to be unique and made of letters and digits.
struct BadReply {
    const char *name;
    std::function<void(Json &)> spoil;
    const char *message; // part of the error text
};

// Adds the parameter to the fixture, so each case starts with its own empty database.
class BadReplyTest : public CatalogHydrationTest, public testing::WithParamInterface<BadReply>
{
};

TEST_P(BadReplyTest, FailsWholeAndKeepsOldCatalog)
{
    await(repository.hydrate(text(reply())));
    Json bad = reply();
    GetParam().spoil(bad);

    const Outcome<Json> outcome = settle(repository.hydrate(text(bad)));
    // Also catches a reply that is wrongly accepted, provided the error text is then empty,
    // because none of the expected messages is.
    EXPECT_NE(errorText(outcome.error).find(GetParam().message), std::string::npos)
        << errorText(outcome.error);
    EXPECT_EQ(count("products"), 2);
    // The index must be restored together with the tables. This search also checks it against the
    // products.
    EXPECT_EQ(searchHits("Product"), 2);
    EXPECT_EQ(count("inventory_stock"), 2);
    EXPECT_EQ(count("employees"), 1);
    EXPECT_EQ(count("currencies"), 2);
}

// Positions in the messages count from zero, so a third product is products[2]. Most cases fail on
// the form of a value, while the duplicates are refused by the database's own constraints, when
// earlier rows have already been written and must be undone.
INSTANTIATE_TEST_SUITE_P(Cases, BadReplyTest,
    testing::Values(BadReply{"MissingArray", [](Json &r) { r.erase("stock"); }, "stock is missing"},
        BadReply{"NotAnArray", [](Json &r) { r["employees"] = Json::object(); }, "employees"},
        BadReply{"ElementNotObject", [](Json &r) { r["products"].push_back(3); },
            "products[2] is not an object"},
        BadReply{"PriceAsNumber", [](Json &r) { r["products"][0]["priceMinor"] = 1250; },
            "products[0].priceMinor"},
        BadReply{"PriceNotInteger", [](Json &r) { r["products"][1]["costBaseMinor"] = "9.50"; },
            "products[1].costBaseMinor"},
        BadReply{"SerialFlagMissing", [](Json &r) { r["products"][0].erase("requiresSerial"); },
            "products[0].requiresSerial"},
        BadReply{"QuantityAsText", [](Json &r) { r["stock"][0]["quantity"] = "7"; },
            "stock[0].quantity"},
        // A price, a cost or stock below zero would sell at a loss the terminal cannot see.
        BadReply{"NegativePrice", [](Json &r) { r["products"][1]["priceMinor"] = "-1"; },
            "products[1].priceMinor is missing or not a whole number of zero or more"},
        BadReply{"NegativeCost", [](Json &r) { r["products"][0]["costBaseMinor"] = "-900"; },
            "products[0].costBaseMinor is missing or not a whole number of zero or more"},
        BadReply{"NegativeStock", [](Json &r) { r["stock"][1]["quantity"] = -3; },
            "stock[1].quantity is missing or not an integer of zero or more"},
        BadReply{"DuplicateProduct", [](Json &r) { r["products"].push_back(product("p1")); },
            "UNIQUE constraint failed: products.id"},
        BadReply{"DuplicateStockRow", [](Json &r) { r["stock"].push_back(r["stock"][0]); },
            "UNIQUE constraint failed: inventory_stock"},
        BadReply{"DuplicateCurrency",
            [](Json &r) { r["currencies"].push_back(r["currencies"][0]); },
            "UNIQUE constraint failed: currencies.code"},
        BadReply{"NotAnObject", [](Json &r) { r = Json::array(); }, "not an object"},
        BadReply{"NestedTooDeep",
            [](Json &r) {
                // Each round wraps the member in one more array. Together with the reply's own
                // object, that nests one level deeper than kMaxJsonDepth.
                for (int level = 0; level < kMaxJsonDepth; ++level)
                    r["tenant"] = Json::array({r["tenant"]});
            },
            "nested deeper"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
