#include "search_catalogs.h"

#include <SQLiteCpp/Statement.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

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
        m_stock.bind(2, kCatalogBranch.toStdString());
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

} // namespace

const QString kCatalogBranch = QStringLiteral("b1");

const Catalog kShopGoods{"shop goods, short prefixes match early", fillShopGoods, shopGoodsTyping};
const Catalog kHardware{"hardware store, rare letters", fillHardware, hardwareTyping};
