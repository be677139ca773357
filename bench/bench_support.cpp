#include "bench_support.h"

#include "data/schema.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Shows every run as usual and keeps each benchmark's time per iteration, one entry per
// repetition.
class BudgetReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                m_failed = true;
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_seconds[run.run_name.function_name].push_back(
                    run.real_accumulated_time / double(run.iterations));
        }
    }

    bool failed() const { return m_failed; }

    // The fastest repetition: on a shared machine other work only ever adds time, so the
    // fastest one is the closest to the cost of the work itself.
    double fastest(const std::string &name) const
    {
        auto it = m_seconds.find(name);
        if (it == m_seconds.end() || it->second.empty())
            return 0;
        return *std::min_element(it->second.begin(), it->second.end());
    }

private:
    std::map<std::string, std::vector<double>> m_seconds;
    bool m_failed = false;
};

} // namespace

int runBenchmarksWithBudgets(int argc, char **argv, const std::vector<RatioBudget> &ratios,
    const std::vector<TimeBudget> &times)
{
    QCoreApplication app(argc, argv);
    // Repetitions run in random order, the measured work's mixed with its baseline's, so a
    // slow spell of a shared machine hits both. A flag on the command line still wins.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool withinBudgets = !reporter.failed();
    for (const RatioBudget &b : ratios) {
        const double measured = reporter.fastest(b.measured);
        const double baseline = reporter.fastest(b.baseline);
        if (measured <= 0 || baseline <= 0)
            continue; // filtered out on the command line
        const double ratio = measured / baseline;
        const bool within = ratio <= b.budget;
        withinBudgets = withinBudgets && within;
        std::printf("%s ratio: %.2f (budget %.1f)%s\n", b.label.c_str(), ratio, b.budget,
            within ? "" : "  OVER BUDGET");
    }
    for (const TimeBudget &b : times) {
        const double ms = reporter.fastest(b.measured) * 1000;
        if (ms <= 0)
            continue;
        const bool within = ms < b.budgetMs;
        withinBudgets = withinBudgets && within;
        std::printf("%s: %.3f ms (budget %.1f ms)%s\n", b.label.c_str(), ms, b.budgetMs,
            within ? "" : "  OVER BUDGET");
    }
    return withinBudgets ? 0 : 1;
}

std::string ScratchFiles::path(const char *name) const
{
    return m_dir.filePath(QString::fromUtf8(name)).toStdString();
}

SQLite::Database openBareDatabase(const std::string &path)
{
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    migrateSchema(db);
    return db;
}
