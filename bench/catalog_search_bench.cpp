// One keystroke in the register's search over 100,000 and 1,000,000 products: the first page
// of products to show for the text typed so far, or the lookup of a scanned SKU on Enter, read
// from SQLite as the register reads it. Prints the 95th percentile over a cashier's typing
// against the budget of half a 60 Hz frame.

#include "bench_support.h"
#include "domain/catalog_pages.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QCoreApplication>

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

// Descriptions made of common shop words, so that short texts match many products; one
// product in fifty is sold out.
void fillCatalog(SQLite::Database &db, int productCount)
{
    const std::array<const char *, 12> goods{"sugar", "rice", "cooking oil", "flour", "soap",
        "candles", "batteries", "tea", "coffee", "beans", "milk", "bread"};
    const std::array<const char *, 6> packs{"500g", "1kg", "2kg", "2L", "6-pack", "family"};
    SQLite::Transaction transaction(db);
    SQLite::Statement product(db,
        "INSERT INTO products (id, sku, description, price_minor, cost_base_minor) "
        "VALUES (?, ?, ?, ?, ?)");
    SQLite::Statement stock(
        db, "INSERT INTO inventory_stock (product_id, branch_id, quantity) VALUES (?, ?, ?)");
    char id[16];
    char sku[16];
    char description[64];
    for (int i = 0; i < productCount; ++i) {
        std::snprintf(id, sizeof id, "prd_%07d", i);
        std::snprintf(sku, sizeof sku, "GEN-%07d", i);
        std::snprintf(description, sizeof description, "%s %s brand %d", goods[i % goods.size()],
            packs[i % packs.size()], i % 97);
        product.bind(1, id);
        product.bind(2, sku);
        product.bind(3, description);
        product.bind(4, 100 + i % 5000);
        product.bind(5, 50 + i % 2500);
        product.exec();
        product.reset();
        stock.bind(1, id);
        stock.bind(2, kBranch.toStdString());
        stock.bind(3, i % 50);
        stock.exec();
        stock.reset();
    }
    transaction.commit();
}

// What a cashier types: words and SKUs one key at a time, in any case, then Enter on a scan.
std::vector<std::function<void(SQLite::Database &)>> keystrokes(int productCount)
{
    std::vector<std::function<void(SQLite::Database &)>> typed;
    const QString sku = QStringLiteral("GEN-%1").arg(productCount * 3 / 4, 7, 10, QLatin1Char('0'));
    const QString texts[]
        = {QStringLiteral("coffee 2kg"), QStringLiteral("Sugar"), QStringLiteral("BATTERIES"),
            QStringLiteral("brand 42"), QStringLiteral("oil"), QStringLiteral("gen-0012"), sku};
    for (const QString &text : texts) {
        for (qsizetype length = 1; length <= text.size(); ++length) {
            typed.push_back([prefix = text.left(length)](SQLite::Database &db) {
                readCatalogPage(db, kBranch, prefix, {}, 120);
            });
        }
    }
    for (const QString &code : {sku, QStringLiteral(" gen-0000042 "), QStringLiteral("NO-SUCH")})
        typed.push_back([code](SQLite::Database &db) { productsWithSku(db, kBranch, code); });
    return typed;
}

double p95Ms(SQLite::Database &db, int productCount)
{
    const auto typed = keystrokes(productCount);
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ScratchFiles files;
    bool within = true;
    for (const int productCount : {100000, 1000000}) {
        const std::string path = files.path(("catalog_" + std::to_string(productCount)).c_str());
        SQLite::Database db = openBareDatabase(path);
        fillCatalog(db, productCount);
        const double p95 = p95Ms(db, productCount);
        within = within && p95 <= kBudgetMs;
        std::printf("search keystroke p95, %d products: %.3f ms (budget %.1f ms)%s\n", productCount,
            p95, kBudgetMs, p95 <= kBudgetMs ? "" : "  OVER BUDGET");
    }
    return within ? 0 : 1;
}
