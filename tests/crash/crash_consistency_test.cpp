// Kills a process that is busy selling, returning and opening and closing the till at random
// moments, restarts it on the same file, and then checks that the file holds only whole
// operations: every fact with its outbox event, and stock that agrees with the sales.

#include "crash_seed.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtGlobal>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// How many times the writer is killed: ORVANE_CRASH_ROUNDS, 20 when unset (as CI runs it).
int roundCount()
{
    if (!qEnvironmentVariableIsSet("ORVANE_CRASH_ROUNDS"))
        return 20;
    bool valid = false;
    const int rounds = qEnvironmentVariableIntValue("ORVANE_CRASH_ROUNDS", &valid);
    if (!valid || rounds <= 0)
        throw std::invalid_argument("ORVANE_CRASH_ROUNDS must be a positive whole number");
    return rounds;
}

// Query results keyed by their first column, so whole tables compare in one assertion.
using Counts = std::map<std::string, std::int64_t>;

Counts countsBy(SQLite::Database &db, const char *sql)
{
    SQLite::Statement st(db, sql);
    Counts counts;
    while (st.executeStep())
        counts[st.getColumn(0).getString()] = st.getColumn(1).getInt64();
    return counts;
}

// The keys on which two tallies disagree, one "key: left vs right" line each; empty when they
// agree. A missing key counts as 0.
std::string disagreements(const Counts &left, const Counts &right)
{
    Counts keys = left;
    keys.insert(right.begin(), right.end());
    std::string text;
    for (const auto &[key, unused] : keys) {
        const std::int64_t l = left.count(key) ? left.at(key) : 0;
        const std::int64_t r = right.count(key) ? right.at(key) : 0;
        if (l != r)
            text += key + ": " + std::to_string(l) + " vs " + std::to_string(r) + "\n";
    }
    return text;
}

std::int64_t countOf(SQLite::Database &db, const char *sql)
{
    return db.execAndGet(sql).getInt64();
}

struct Progress {
    int sales = 0;
    int returns = 0;
    int tillsClosed = 0;
    int cutMidSale = 0; // rounds killed while a sale was being recorded
};

class CrashConsistencyTest : public testing::Test
{
protected:
    // One life of the writer: started, left to work for a random while, killed.
    void runAndKill(Progress &progress)
    {
        QProcess writer;
        writer.start(QStringLiteral(ORVANE_CRASH_WRITER), {file});
        ASSERT_TRUE(writer.waitForStarted(10000)) << writer.errorString().toStdString();
        while (!writer.canReadLine()) {
            ASSERT_TRUE(writer.waitForReadyRead(15000))
                << "the writer never started: " << writer.readAllStandardError().toStdString();
        }
        ASSERT_EQ(writer.readLine().trimmed(), "started");

        const int workMs = QRandomGenerator::global()->bounded(50, 401);
        writer.waitForFinished(workMs); // returns early only if the writer stops by itself
        ASSERT_EQ(writer.state(), QProcess::Running)
            << "the writer stopped by itself: " << writer.readAllStandardError().toStdString();
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);

        QByteArray last;
        for (const QByteArray &line : writer.readAllStandardOutput().split('\n')) {
            progress.sales += line == "sold";
            progress.returns += line == "returned";
            progress.tillsClosed += line == "closed";
            if (!line.isEmpty())
                last = line;
        }
        // A sale's time goes almost all to writing and syncing its transaction.
        progress.cutMidSale += last == "selling";
    }

    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("orvane_pos.sqlite"));
};

TEST_F(CrashConsistencyTest, KilledWriterLeavesOnlyWholeOperations)
{
    const int rounds = roundCount();
    Progress progress;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        runAndKill(progress);
        if (HasFatalFailure())
            return;
    }
    RecordProperty("rounds", rounds);
    RecordProperty("sales", progress.sales);
    RecordProperty("cutMidSale", progress.cutMidSale);
    // Kills that never land inside the work would prove nothing.
    EXPECT_GE(progress.sales, rounds);
    EXPECT_GE(progress.returns, 1);
    EXPECT_GE(progress.tillsClosed, 1);
    EXPECT_GE(progress.cutMidSale, 1);

    // Read-write, so that SQLite rolls back what the last kill left half done.
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    EXPECT_GE(countOf(db, "SELECT COUNT(*) FROM sales"), progress.sales);

    // Each sale with exactly one completion event, with all its lines, and no event without
    // its sale. Tallies compare as "events vs rows".
    EXPECT_EQ(disagreements(countsBy(db,
                                "SELECT json_extract(payload_json, '$.saleId'), "
                                "COUNT(*) FROM outbox_events "
                                "WHERE type = 'SALE_COMPLETED' GROUP BY 1"),
                  countsBy(db, "SELECT id, 1 FROM sales")),
        "");
    EXPECT_EQ(disagreements(countsBy(db,
                                "SELECT json_extract(payload_json, '$.saleId'), "
                                "SUM(json_array_length(payload_json, '$.lines')) "
                                "FROM outbox_events "
                                "WHERE type = 'SALE_COMPLETED' GROUP BY 1"),
                  countsBy(db,
                      "SELECT sale_id, COUNT(*) FROM sale_lines "
                      "GROUP BY sale_id")),
        "");

    // Returned units: the events and the lines tell the same story, per sale and product.
    EXPECT_EQ(countOf(db,
                  "SELECT COUNT(*) FROM outbox_events WHERE type = 'SALE_RETURNED' "
                  "AND json_extract(payload_json, '$.originalSaleId') "
                  "NOT IN (SELECT id FROM sales)"),
        0);
    EXPECT_EQ(disagreements(countsBy(db,
                                "SELECT json_extract(e.payload_json, "
                                "'$.originalSaleId') || '/' || "
                                "json_extract(l.value, '$.productId'), "
                                "SUM(json_extract(l.value, '$.quantity')) "
                                "FROM outbox_events e, "
                                "json_each(e.payload_json, '$.lines') l "
                                "WHERE e.type = 'SALE_RETURNED' GROUP BY 1"),
                  countsBy(db,
                      "SELECT sale_id || '/' || product_id, "
                      "SUM(returned_quantity) FROM sale_lines GROUP BY 1")),
        "");
    EXPECT_EQ(countOf(db,
                  "SELECT COUNT(*) FROM sale_lines "
                  "WHERE returned_quantity NOT BETWEEN 0 AND quantity"),
        0);
    EXPECT_EQ(disagreements(countsBy(db,
                                "SELECT id, 1 FROM sales WHERE status IS NOT "
                                "(SELECT CASE WHEN SUM(returned_quantity) = 0 "
                                "THEN 'COMPLETED' "
                                "WHEN SUM(quantity - returned_quantity) = 0 "
                                "THEN 'RETURNED' ELSE 'PARTIALLY_RETURNED' END "
                                "FROM sale_lines WHERE sale_id = sales.id)"),
                  {}),
        "")
        << "sales whose status disagrees with their lines";

    // Stock moved by exactly the units sold and taken back.
    const Counts netSold = countsBy(db,
        "SELECT product_id, SUM(quantity - returned_quantity) "
        "FROM sale_lines GROUP BY product_id");
    Counts expectedStock;
    for (const crashseed::SeedProduct &p : crashseed::products)
        expectedStock[p.id] = p.stock - (netSold.count(p.id) ? netSold.at(p.id) : 0);
    EXPECT_EQ(disagreements(
                  countsBy(db, "SELECT product_id, quantity FROM inventory_stock"), expectedStock),
        "");

    // Till sessions: at most one open per terminal, each opened and closed exactly once.
    EXPECT_EQ(disagreements(countsBy(db,
                                "SELECT terminal_id, COUNT(*) FROM drawer_sessions "
                                "WHERE status = 'OPEN' GROUP BY terminal_id "
                                "HAVING COUNT(*) > 1"),
                  {}),
        "");
    EXPECT_EQ(disagreements(countsBy(db,
                                "SELECT json_extract(payload_json, '$.sessionId'), "
                                "COUNT(*) FROM outbox_events "
                                "WHERE type = 'CASH_DRAWER_OPENED' GROUP BY 1"),
                  countsBy(db, "SELECT id, 1 FROM drawer_sessions")),
        "");
    EXPECT_EQ(disagreements(countsBy(db,
                                "SELECT json_extract(payload_json, '$.sessionId'), "
                                "COUNT(*) FROM outbox_events "
                                "WHERE type = 'CASH_DRAWER_CLOSED' GROUP BY 1"),
                  countsBy(db,
                      "SELECT id, 1 FROM drawer_sessions "
                      "WHERE status = 'CLOSED'")),
        "");
}

} // namespace
