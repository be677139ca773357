// One keystroke in the register's search over 100,000 products: the products to show for the
// text typed so far, against the budget of half a 60 Hz frame.

#include "bench_support.h"
#include "domain/register_catalog.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

constexpr int kProductCount = 100000;

// Descriptions made of common shop words, so that short texts match many products.
const RegisterCatalog &catalog()
{
    static const RegisterCatalog built = [] {
        const std::array<const char *, 12> goods{"sugar", "rice", "cooking oil", "flour", "soap",
            "candles", "batteries", "tea", "coffee", "beans", "milk", "bread"};
        const std::array<const char *, 6> packs{"500g", "1kg", "2kg", "2L", "6-pack", "family"};
        QList<Product> products;
        QList<InventoryStockData> stock;
        products.reserve(kProductCount);
        for (int i = 0; i < kProductCount; ++i) {
            const QString id = QStringLiteral("prd_%1").arg(i, 6, 10, QLatin1Char('0'));
            products.append({.id = id,
                .sku = QStringLiteral("GEN-%1").arg(i, 6, 10, QLatin1Char('0')),
                .description = QStringLiteral("%1 %2 brand %3")
                                   .arg(QLatin1String(goods[i % goods.size()]),
                                       QLatin1String(packs[i % packs.size()]))
                                   .arg(i % 97),
                .priceMinor = 100 + i % 5000});
            stock.append({.productId = id, .branchId = QStringLiteral("b1"), .quantity = i % 50});
        }
        return RegisterCatalog(std::move(products), {}, stock);
    }();
    return built;
}

void BM_SearchKeystroke(benchmark::State &state)
{
    // A cashier typing "coffee 2kg" one key at a time, then starting again.
    const QString typed = QStringLiteral("coffee 2kg");
    int length = 0;
    for (auto _ : state) {
        length = length % typed.size() + 1;
        benchmark::DoNotOptimize(catalog().visible(typed.left(length)));
    }
}

BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    catalog(); // built before any timing starts
    return runBenchmarksWithBudgets(
        argc, argv, {}, {{"search keystroke, 100,000 products", "BM_SearchKeystroke", 8.0}});
}
