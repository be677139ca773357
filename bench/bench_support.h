#pragma once

// What the repository benchmarks share: a Qt event loop for the coroutines, scratch database
// files, and the budget check that compares each measured benchmark with its baseline from
// the same run.

#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>

#include <string>
#include <vector>

// "<label> ratio: <measured / baseline> (budget <budget>)" is printed for each check.
struct RatioBudget {
    std::string label;
    std::string measured; // benchmark function names, as registered
    std::string baseline;
    double budget;
};

// "<label>: <ms> ms (budget <budget> ms)" is printed for each check: an absolute limit, for
// work that no bare baseline does more simply.
struct TimeBudget {
    std::string label;
    std::string measured;
    double budgetMs;
};

// "<label>: <value> <unit> (budget at most|at least <limit> <unit>)" is printed for each check:
// a figure a benchmark reports as a user counter, such as a rate or the memory it added.
struct CounterBudget {
    std::string label;
    std::string measured; // the benchmark with its argument, as "BM_DrainAtDepth/100000"
    std::string counter;
    std::string unit;
    double limit;
    bool atLeast = false; // a floor, as for a rate; otherwise a ceiling
};

// Runs the registered benchmarks inside a QCoreApplication and prints each check against the
// fastest repetition (the best counter). Exits with 1 when a budget is missed or a benchmark
// failed.
int runBenchmarksWithBudgets(int argc, char **argv, const std::vector<RatioBudget> &ratios,
    const std::vector<TimeBudget> &times = {}, const std::vector<CounterBudget> &counters = {});

// A folder of scratch database files that lives as long as the benchmark.
class ScratchFiles
{
public:
    std::string path(const char *name) const;

private:
    QTemporaryDir m_dir;
};

// A bare SQLite connection on a new file with the application's schema and journal: what the
// baselines write through.
SQLite::Database openBareDatabase(const std::string &path);
