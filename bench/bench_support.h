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

// Runs the registered benchmarks inside a QCoreApplication and prints the ratios. Exits with 1
// when a ratio misses its budget or a benchmark failed.
int runBenchmarksWithBudgets(int argc, char **argv, const std::vector<RatioBudget> &budgets);

// A folder of scratch database files that lives as long as the benchmark.
class ScratchFiles
{
public:
    std::string path(const char *name) const;

private:
    QTemporaryDir m_dir;
};

// A bare SQLite connection on a new file with the application's schema: what the baselines
// write through.
SQLite::Database openBareDatabase(const std::string &path);
