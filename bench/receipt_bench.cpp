// The ESC/POS stream of a 30-line receipt whose logo is already in the cache, against its
// budget of 0.2 ms a stream. Absolute, unlike the database budgets: there is no bare baseline
// doing the same work more simply.

#include "services/esc_pos_image.h"
#include "services/receipt_branding.h"
#include "services/receipt_formatter.h"

#include <QDateTime>
#include <QFile>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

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

// Shows the runs as usual and keeps the time per stream of each repetition.
class StreamTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                failed = true;
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds.push_back(run.real_accumulated_time / double(run.iterations));
        }
    }

    std::vector<double> seconds;
    bool failed = false;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    StreamTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.failed || reporter.seconds.empty())
        return reporter.failed ? 1 : 0;

    // The median repetition, which shrugs off one disturbed by the machine.
    std::sort(reporter.seconds.begin(), reporter.seconds.end());
    const double ms = reporter.seconds[reporter.seconds.size() / 2] * 1000;
    const bool within = ms < kBudgetMs;
    std::printf("formatEscPos, 30 lines, cached logo: %.3f ms per stream (budget %.1f ms)%s\n", ms,
        kBudgetMs, within ? "" : "  OVER BUDGET");
    return within ? 0 : 1;
}
