// The ESC/POS stream of a 30-line receipt whose logo is already in the cache, against its
// budget of 0.2 ms a stream. Absolute, unlike the database budgets: there is no bare baseline
// doing the same work more simply.

#include "bench_support.h"
#include "services/esc_pos_image.h"
#include "services/receipt_branding.h"
#include "services/receipt_formatter.h"

#include <QDateTime>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

constexpr double kBudgetMs = 0.2;

ReceiptData thirtyLineReceipt(QByteArray logo)
{
    ReceiptData receipt{.saleId = QStringLiteral("8d0c1f0e-5f55-4d55-a1a4-4c3f7f0b6f21"),
        .totalMinor = 0,
        .currencyCode = QStringLiteral("USD"),
        .createdAt = QDateTime::currentDateTimeUtc(),
        .header = QStringLiteral("Orvane Rurore"),
        .logoBytes = std::move(logo),
        .fiscalPending = true};
    for (int i = 0; i < 30; ++i) {
        receipt.lines.append(
            {QStringLiteral("Product number %1, standard pack").arg(i), 1 + i % 3, 1250 + 100 * i});
        receipt.totalMinor += (1 + i % 3) * (1250 + 100 * i);
    }
    return receipt;
}

void BM_FormatEscPos(benchmark::State &state)
{
    QFile file(ReceiptBrandingStore::defaultLogoResource());
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the default logo resource is missing");
        return;
    }
    const ReceiptData receipt = thirtyLineReceipt(file.readAll());
    EscPosImageEncoder::warmCache(receipt.logoBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReceiptFormatter::formatEscPos(receipt, 80));
}

BENCHMARK(BM_FormatEscPos)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksWithBudgets(argc, argv, {},
        {{"formatEscPos, 30 lines, cached logo, per stream", "BM_FormatEscPos", kBudgetMs}});
}
