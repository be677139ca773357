#include "bench_support.h"

#include "data/schema.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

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
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                m_seconds[run.run_name.function_name].push_back(
                    run.real_accumulated_time / double(run.iterations));
                const std::string withArgument = run.run_name.function_name
                    + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
                for (const auto &[name, counter] : run.counters)
                    m_counters[withArgument + " " + name].push_back(counter.value);
            }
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

    // The best value a counter took over the repetitions: the highest of a floor, the lowest of
    // a ceiling; none when the benchmark did not run.
    std::optional<double> best(const CounterBudget &budget) const
    {
        auto it = m_counters.find(budget.measured + " " + budget.counter);
        if (it == m_counters.end() || it->second.empty())
            return std::nullopt;
        const auto [lowest, highest] = std::minmax_element(it->second.begin(), it->second.end());
        return budget.atLeast ? *highest : *lowest;
    }

private:
    std::map<std::string, std::vector<double>> m_seconds;
    std::map<std::string, std::vector<double>> m_counters; // "<benchmark> <counter>"
    bool m_failed = false;
};

} // namespace

int runBenchmarksWithBudgets(int argc, char **argv, const std::vector<RatioBudget> &ratios,
    const std::vector<TimeBudget> &times, const std::vector<CounterBudget> &counters)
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
    for (const CounterBudget &b : counters) {
        const std::optional<double> value = reporter.best(b);
        if (!value)
            continue;
        const bool within = b.atLeast ? *value >= b.limit : *value <= b.limit;
        withinBudgets = withinBudgets && within;
        std::printf("%s: %.1f %s (budget %s %.1f %s)%s\n", b.label.c_str(), *value, b.unit.c_str(),
            b.atLeast ? "at least" : "at most", b.limit, b.unit.c_str(),
            within          ? ""
                : b.atLeast ? "  UNDER BUDGET"
                            : "  OVER BUDGET");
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
    useWriteAheadLog(db);
    migrateSchema(db);
    return db;
}
