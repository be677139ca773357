// One keystroke in the register's search over 100,000 and 1,000,000 products: the first page
// of products to show for the text typed so far, or the lookup of a scanned SKU on Enter, read
// from SQLite as the register reads it, and the count of matches that follows it in spans.
// Two catalogs: shop goods whose every short prefix matches early, and a hardware store whose
// generated products hold none of the rare letters its few dozen real items do. Prints the
// 95th percentile of each over a cashier's typing, and the longest count span, against the
// budget of half a 60 Hz frame.
//
// --keep=DIR keeps the catalogs in DIR and uses them again on the next run: a million products
// take minutes to write on a small machine.

#include "bench_support.h"
#include "count_spans.h"
#include "domain/catalog_pages.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kBudgetMs = 8.0;
constexpr int kRounds = 5;
const QString kBranch = QStringLiteral("b1");

using Keystroke = std::function<void(SQLite::Database &)>;

// What a cashier types into the search, one key at a time, and the codes scanned on Enter.
struct Typing {
    std::vector<QString> texts;
    std::vector<QString> scans;
};

// A catalog, its way of filling a database, and what is typed at it.
struct Catalog {
    const char *name;
    void (*fill)(SQLite::Database &, int productCount);
    Typing (*typing)(int productCount);
};

class CatalogWriter
{
public:
    explicit CatalogWriter(SQLite::Database &db)
        : m_product(db,
            "INSERT INTO products (id, sku, description, price_minor, cost_base_minor) "
            "VALUES (?, ?, ?, ?, ?)")
        , m_stock(
              db, "INSERT INTO inventory_stock (product_id, branch_id, quantity) VALUES (?, ?, ?)")
    {
    }

    void add(const std::string &sku, const std::string &description, int quantity)
    {
        const std::string id = "prd_" + std::to_string(m_count++);
        m_product.bind(1, id);
        m_product.bind(2, sku);
        m_product.bind(3, description);
        m_product.bind(4, 100 + m_count % 5000);
        m_product.bind(5, 50 + m_count % 2500);
        m_product.exec();
        m_product.reset();
        m_stock.bind(1, id);
        m_stock.bind(2, kBranch.toStdString());
        m_stock.bind(3, quantity);
        m_stock.exec();
        m_stock.reset();
    }

private:
    SQLite::Statement m_product;
    SQLite::Statement m_stock;
    int m_count = 0;
};

// Descriptions made of common shop words, so that short texts match many products; one
// product in fifty is sold out.
void fillShopGoods(SQLite::Database &db, int productCount)
{
    const std::array<const char *, 12> goods{"sugar", "rice", "cooking oil", "flour", "soap",
        "candles", "batteries", "tea", "coffee", "beans", "milk", "bread"};
    const std::array<const char *, 6> packs{"500g", "1kg", "2kg", "2L", "6-pack", "family"};
    CatalogWriter writer(db);
    char sku[16];
    char description[64];
    for (int i = 0; i < productCount; ++i) {
        std::snprintf(sku, sizeof sku, "GEN-%07d", i);
        std::snprintf(description, sizeof description, "%s %s brand %d", goods[i % goods.size()],
            packs[i % packs.size()], i % 97);
        writer.add(sku, description, i % 50);
    }
}

Typing shopGoodsTyping(int productCount)
{
    const QString sku = QStringLiteral("GEN-%1").arg(productCount * 3 / 4, 7, 10, QLatin1Char('0'));
    return {.texts
        = {QStringLiteral("coffee 2kg"), QStringLiteral("Sugar"), QStringLiteral("BATTERIES"),
            QStringLiteral("brand 42"), QStringLiteral("oil"), QStringLiteral("gen-0012"), sku},
        .scans = {sku, QStringLiteral(" gen-0000042 "), QStringLiteral("NO-SUCH")}};
}

// The store's own items, written after the generated ones: the only products holding a "c", a
// "dr", an "x" or a "zz".
const char *const kRealItems[] = {"Claw hammer 16oz", "Cordless drill 18V", "Drill bit set 13pc",
    "Hex key set metric", "Box cutter", "Extension cord 10m", "Circular saw blade 185mm",
    "Wood chisel 25mm", "Cable ties 200mm", "Garden hose nozzle", "Spray nozzle brass",
    "Concrete mix 40kg", "Caulking gun", "Duct tape silver", "Screwdriver set", "Socket wrench",
    "Combination square", "Clamp 300mm", "Padlock 40mm", "Ceiling hook", "Copper pipe 15mm",
    "Cement trowel", "Dust mask FFP2", "Door handle chrome", "Drywall screws", "Fuzzy paint roller",
    "Sandpaper coarse", "Safety glasses clear", "Work gloves", "Tool box 19in", "Axe 1.5kg",
    "Crowbar 600mm", "Level 60cm", "Deck stain cedar", "Electrical tape black", "Flex connector"};

int generatedCount(int productCount)
{
    return productCount - int(std::size(kRealItems));
}

// An EAN-13 barcode: a country prefix, one of a few dozen makers, the maker's item number and
// the check digit.
std::string barcode(int product)
{
    char digits[14];
    std::snprintf(
        digits, sizeof digits, "600%04d%05d", 1000 + product % 37 * 211, product / 37 % 100000);
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits[i] - '0') * (i % 2 ? 3 : 1);
    digits[12] = char('0' + (10 - sum % 10) % 10);
    return {digits, 13};
}

std::string hardwareSku(int product)
{
    char sku[16];
    std::snprintf(sku, sizeof sku, "HW-%07d", product);
    return product % 4 == 0 ? barcode(product) : sku;
}

// A hardware store's generated goods: real-looking descriptions with no "c", "dr", "x", "z" or
// "q" anywhere, so that those letters and their pairs match only the real items, which come
// last. One SKU in four is a barcode; one product in fifty is sold out.
void fillHardware(SQLite::Database &db, int productCount)
{
    const std::array<const char *, 16> goods{"Hinge", "Bolt", "Wing nut", "Washer", "Wall plug",
        "Pine batten", "Steel angle", "Tie wire", "Paint brush", "Primer", "Tile grout", "Rope",
        "Spanner", "Mallet", "Hose fitting", "Nail"};
    const std::array<const char *, 8> finishes{
        "galvanised", "brass", "stainless", "white", "grey", "matt", "nylon", "pine"};
    const std::array<const char *, 8> sizes{
        "6mm", "8mm", "10mm", "25mm", "50mm", "1 m", "2.5 m", "5 L"};
    CatalogWriter writer(db);
    char description[96];
    for (int i = 0; i < generatedCount(productCount); ++i) {
        std::snprintf(description, sizeof description, "%s %s %s, bag of %d",
            goods[i % goods.size()], finishes[(i / 16) % finishes.size()],
            sizes[(i / 128) % sizes.size()], 1 + i % 50);
        writer.add(hardwareSku(i), description, i % 50);
    }
    for (std::size_t i = 0; i < std::size(kRealItems); ++i)
        writer.add("RL-" + std::to_string(i), kRealItems[i], 12);
}

Typing hardwareTyping(int productCount)
{
    // A SKU three quarters in, and a barcode half way.
    const int generated = generatedCount(productCount);
    const QString sku = QString::fromStdString(hardwareSku(generated * 3 / 4 | 1));
    const QString code = QString::fromStdString(hardwareSku(generated / 2 / 4 * 4));
    return {.texts
        = {QStringLiteral("C"), QStringLiteral("Cl"), QStringLiteral("dr"), QStringLiteral("x"),
            QStringLiteral("zz"), QStringLiteral("Claw hammer"), QStringLiteral("washer"),
            QStringLiteral("hammer"), sku, code, QStringLiteral("qwerty")},
        .scans = {sku, code, QStringLiteral("NO-SUCH")}};
}

const Catalog kCatalogs[] = {
    {"shop goods, short prefixes match early", fillShopGoods, shopGoodsTyping},
    {"hardware store, rare letters", fillHardware, hardwareTyping},
};

// Every text one key at a time, each a first page; then each scan on Enter.
std::vector<Keystroke> keystrokes(const Typing &typing)
{
    std::vector<Keystroke> typed;
    for (const QString &text : typing.texts) {
        for (qsizetype length = 1; length <= text.size(); ++length) {
            typed.push_back([prefix = text.left(length)](SQLite::Database &db) {
                readCatalogPage(db, kBranch, prefix, {}, 120);
            });
        }
    }
    for (const QString &code : typing.scans)
        typed.push_back([code](SQLite::Database &db) { productsWithSku(db, kBranch, code); });
    return typed;
}

double p95Ms(SQLite::Database &db, const Typing &typing)
{
    const auto typed = keystrokes(typing);
    for (const auto &keystroke : typed)
        keystroke(db); // the pages the register touches, as on a terminal in use
    std::vector<double> ms;
    for (int round = 0; round < kRounds; ++round) {
        for (const auto &keystroke : typed) {
            const auto start = std::chrono::steady_clock::now();
            keystroke(db);
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() * 95 / 100];
}

// The longest single span of the counts the register makes after each keystroke, and after
// showing the whole catalog: each text's in its fastest round, as a busy machine stretches any
// one span.
double steadyCountSpanMs(SQLite::Database &db, const QString &text)
{
    double fastest = longestCountSpanMs(db, text);
    for (int round = 1; round < kRounds; ++round)
        fastest = std::min(fastest, longestCountSpanMs(db, text));
    return fastest;
}

double worstCountSpanMs(SQLite::Database &db, const Typing &typing)
{
    double worst = steadyCountSpanMs(db, QString());
    for (const QString &text : typing.texts) {
        for (qsizetype length = 1; length <= text.size(); ++length)
            worst = std::max(worst, steadyCountSpanMs(db, text.left(length)));
    }
    return worst;
}

// The catalog's database, written unless a kept one of this size is there.
SQLite::Database catalogDatabase(const std::string &path, const Catalog &catalog, int productCount)
{
    {
        SQLite::Database db = openBareDatabase(path);
        if (db.execAndGet("SELECT COUNT(*) FROM products").getInt() == productCount)
            return db;
    }
    QFile::remove(QString::fromStdString(path));
    SQLite::Database db = openBareDatabase(path);
    SQLite::Transaction transaction(db);
    catalog.fill(db, productCount);
    transaction.commit();
    return db;
}

bool report(const char *what, int productCount, const char *catalog, double ms)
{
    const bool within = ms <= kBudgetMs;
    std::printf("%s, %d products, %s: %.3f ms (budget %.1f ms)%s\n", what, productCount, catalog,
        ms, kBudgetMs, within ? "" : "  OVER BUDGET");
    return within;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString keepPrefix = QStringLiteral("--keep=");
    QString keep;
    for (const QString &argument : app.arguments().mid(1)) {
        if (!argument.startsWith(keepPrefix)) {
            std::fprintf(stderr, "usage: catalog_search_bench [--keep=DIR]\n");
            return 2;
        }
        keep = argument.mid(keepPrefix.size());
    }
    ScratchFiles files;
    if (!keep.isEmpty())
        QDir().mkpath(keep);
    bool within = true;
    for (const int productCount : {100000, 1000000}) {
        for (std::size_t c = 0; c < std::size(kCatalogs); ++c) {
            const Catalog &catalog = kCatalogs[c];
            const std::string name
                = "catalog_" + std::to_string(c) + "_" + std::to_string(productCount);
            const std::string path = keep.isEmpty()
                ? files.path(name.c_str())
                : QDir(keep).filePath(QString::fromStdString(name + ".sqlite")).toStdString();
            SQLite::Database db = catalogDatabase(path, catalog, productCount);
            const Typing typing = catalog.typing(productCount);
            within = report("search keystroke p95", productCount, catalog.name, p95Ms(db, typing))
                && within;
            within = report("longest count span", productCount, catalog.name,
                         worstCountSpanMs(db, typing))
                && within;
        }
    }
    return within ? 0 : 1;
}
