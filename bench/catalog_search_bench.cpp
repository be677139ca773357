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
#include "search_catalogs.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kBudgetMs = 8.0;
constexpr int kRounds = 5;

using Keystroke = std::function<void(SQLite::Database &)>;

// Every text one key at a time, each a first page; then each scan on Enter.
std::vector<Keystroke> keystrokes(const Typing &typing)
{
    std::vector<Keystroke> typed;
    for (const QString &text : typing.texts) {
        for (qsizetype length = 1; length <= text.size(); ++length) {
            typed.push_back([prefix = text.left(length)](SQLite::Database &db) {
                readCatalogPage(db, kCatalogBranch, prefix, {}, 120);
            });
        }
    }
    for (const QString &code : typing.scans)
        typed.push_back(
            [code](SQLite::Database &db) { productsWithSku(db, kCatalogBranch, code); });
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
            const Catalog &catalog = *kCatalogs[c];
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
