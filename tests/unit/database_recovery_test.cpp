// The start of a terminal on a database file that a crash or a failing disk left behind: a
// damaged file is set aside unchanged and the events it still holds reach the back office once;
// the log of a write a crash cut short is recovered silently.

#include "data/file_secure_store.h"
#include "database_reads.h"
#include "sandbox_process.h"
#include "settle.h"
#include "terminal_fixture.h"
#include "utils/vocabulary.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class DatabaseRecoveryTest : public testing::Test
{
protected:
    void SetUp() override { QSettings().clear(); }

    // A terminal over the test's folder, its credentials in the owner-only file there.
    std::unique_ptr<TestTerminal> terminal()
    {
        return std::make_unique<TestTerminal>(QUrl(sandbox.baseUrl()), QHash<QString, QString>(),
            QString(), folder.path(),
            std::make_unique<FileSecureStore>(folder.filePath(s("credentials.json"))));
    }

    // Enrols, then records `count` sales the back office does not hear of; returns the ids of
    // their events.
    QStringList enrolAndSellUnsent(int count)
    {
        auto t = terminal();
        await(t->state.init());
        await(t->state.activate(s("123456")));
        EXPECT_EQ(t->state.errorMessage(), std::nullopt);
        t->syncWorker.dispose();
        while (t->syncWorker.running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        const Product product = await(allProducts(t->database)).first();
        for (int i = 0; i < count; ++i) {
            await(t->repository.recordSale({.branchId = *t->session.branchId(),
                .terminalId = *t->session.terminalId(),
                .cashierId = s("emp_0001"),
                .currencyCode = s("USD"),
                .exchangeRate = s("1000000"),
                .lines = {{.productId = product.id,
                    .sku = product.sku,
                    .description = product.description,
                    .quantity = 1,
                    .unitPriceMinor = product.priceMinor,
                    .unitCostBaseMinor = product.costBaseMinor}},
                .payments = {{s("CASH"), product.priceMinor}}}));
        }
        QStringList ids;
        for (const OutboxEvent &event : await(pendingOutbox(t->database)))
            ids.append(event.clientEventId);
        return ids;
    }

    QString databasePath() const { return folder.filePath(s("orvane_pos.sqlite")); }

    QJsonObject applied()
    {
        return QJsonDocument::fromJson(sandbox.get(s("/__control/applied"))).object();
    }

    SandboxProcess sandbox;
    QTemporaryDir folder;
};

// One leaf page of the outbox, in the middle of the table, overwritten.
void overwriteAnOutboxPage(const QString &path)
{
    qint64 page = 0;
    qint64 pageSize = 0;
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        pageSize = db.execAndGet("PRAGMA page_size").getInt64();
        SQLite::Statement leaves(db,
            "SELECT pageno FROM dbstat WHERE name = 'outbox_events' AND pagetype = 'leaf' "
            "ORDER BY pageno");
        QList<qint64> pages;
        while (leaves.executeStep())
            pages.append(leaves.getColumn(0).getInt64());
        ASSERT_GE(pages.size(), 3);
        page = pages[pages.size() / 2];
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek((page - 1) * pageSize);
    file.write(QByteArray(int(pageSize), '\xA5'));
}

TEST_F(DatabaseRecoveryTest, ADamagedFileIsSetAsideAndItsUnsentEventsAreSentOnce)
{
    const QStringList unsent = enrolAndSellUnsent(120);
    ASSERT_EQ(unsent.size(), 120);
    overwriteAnOutboxPage(databasePath());
    const QByteArray damaged = bytesOf(databasePath());

    auto t = terminal();
    await(t->state.init());
    EXPECT_EQ(t->state.stage(), AppState::TerminalStage::needsActivation);
    ASSERT_TRUE(t->state.recoveryReport());
    EXPECT_TRUE(t->state.recoveryReport()->startsWith(s("The damaged file is kept aside")));

    // Kept aside byte for byte, beside a new database.
    const QStringList aside = filesIn(folder.path()).filter(s("orvane_pos.sqlite.damaged-"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(bytesOf(folder.filePath(aside.first())), damaged);
    const QList<AuditEntry> recorded
        = await(t->auditTrail.entries({.kind = QString(AuditKind::databaseSetAside)}));
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_TRUE(recorded.first().detail.contains(aside.first()));

    // The events of the overwritten page are lost; every other one goes out, under its own id.
    const QList<OutboxEvent> recovered = await(t->database.recentOutboxEvents(1000));
    EXPECT_GT(recovered.size(), 100);
    EXPECT_LT(recovered.size(), unsent.size());
    EXPECT_TRUE(t->state.recoveryReport()->contains(
        s("%1 unsent events were recovered").arg(recovered.size())));
    while (t->syncWorker.running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    await(t->state.pushPendingSales());
    await(t->state.pushPendingSales());
    const QJsonObject sent = applied();
    EXPECT_EQ(sent.size(), recovered.size());
    for (const OutboxEvent &event : recovered) {
        EXPECT_TRUE(unsent.contains(event.clientEventId));
        EXPECT_EQ(sent.value(event.clientEventId).toInt(), 1);
    }
    EXPECT_EQ(await(t->database.pendingOutboxCount()), 0);

    // The terminal's own enrolment brings the catalog and staff back.
    await(t->state.restoreEnrolment());
    EXPECT_EQ(t->state.stage(), AppState::TerminalStage::needsLogin);
    EXPECT_FALSE(t->state.recoveryReport());
    EXPECT_TRUE(await(t->state.loginWithPin(s("emp_0001"), s("1234"))));
}

TEST_F(DatabaseRecoveryTest, AFileThatIsNoDatabaseIsSetAsideAndTheTerminalStartsAfresh)
{
    QFile junk(databasePath());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, '\x5A'));
    junk.close();

    auto t = terminal();
    await(t->state.init());
    ASSERT_TRUE(t->state.recoveryReport());
    EXPECT_TRUE(t->state.recoveryReport()->contains(s("No unsent event could be recovered.")));
    EXPECT_EQ(filesIn(folder.path()).filter(s(".damaged-")).size(), 1);
    await(t->state.activate(s("123456")));
    EXPECT_EQ(t->state.stage(), AppState::TerminalStage::needsLogin);
}

// What a crash in the middle of a write leaves: the log holding the write's pages without its
// commit. The start leaves them out as SQLite does, with no word of damage.
TEST_F(DatabaseRecoveryTest, ALogLeftByACrashIsRecoveredSilently)
{
    const QStringList unsent = enrolAndSellUnsent(3);
    QTemporaryDir crashed;
    {
        SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA cache_size = 2"); // changed pages reach the log before the commit
        SQLite::Transaction unfinished(db);
        SQLite::Statement insert(db,
            "INSERT INTO outbox_events (client_event_id, type, payload_json, occurred_at) "
            "VALUES (?, 'SALE_COMPLETED', ?, 0)");
        for (int i = 0; i < 200; ++i) {
            insert.reset();
            insert.bind(1, "crash-" + std::to_string(i));
            insert.bind(2, std::string(2000, 'x'));
            insert.exec();
        }
        // The files as the crash leaves them, copied while the transaction is still open.
        for (const QString &name : filesIn(folder.path()))
            ASSERT_TRUE(QFile::copy(folder.filePath(name), crashed.filePath(name)));
    }
    ASSERT_TRUE(QFile::exists(crashed.filePath(s("orvane_pos.sqlite-wal"))));

    auto t = std::make_unique<TestTerminal>(QUrl(sandbox.baseUrl()), QHash<QString, QString>(),
        QString(), crashed.path(),
        std::make_unique<FileSecureStore>(crashed.filePath(s("credentials.json"))));
    await(t->state.init());
    EXPECT_EQ(t->state.stage(), AppState::TerminalStage::needsLogin);
    EXPECT_FALSE(t->state.recoveryReport());
    EXPECT_TRUE(filesIn(crashed.path()).filter(s(".damaged-")).isEmpty());
    QStringList kept;
    for (const OutboxEvent &event : await(t->database.recentOutboxEvents(1000)))
        kept.append(event.clientEventId);
    kept.sort();
    QStringList expected = unsent;
    expected.sort();
    EXPECT_EQ(kept, expected);
}

} // namespace
