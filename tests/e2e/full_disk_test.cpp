// A terminal whose disk fills up, against the sandbox back office: every write the disk refuses
// says so plainly, leaves the database exactly as it was (outbox included) and succeeds once
// space is freed, without a restart. A real small filesystem, where the test may make one,
// shows the same for the catalog download and the receipts folder.

#include "data/file_secure_store.h"
#include "database_reads.h"
#include "domain/sale_completion.h"
#include "full_disk_vfs.h"
#include "sandbox_process.h"
#include "services/receipt_branding.h"
#include "services/text_receipt_printers.h"
#include "settle.h"
#include "terminal_fixture.h"
#include "utils/failure_text.h"
#include "utils/storage_failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

const QString kFullSentence
    = s("The terminal's disk is full. Free some space, then try again. Nothing was recorded.");

// Everything the database holds, table by table, row by row.
QString contentsOf(const QString &databasePath)
{
    SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READONLY);
    QString text;
    std::vector<const TableDef *> tables(std::begin(Tables::all), std::end(Tables::all));
    tables.insert(tables.end(), std::begin(Tables::kept), std::end(Tables::kept));
    for (const TableDef *table : tables) {
        SQLite::Statement rows(db, table->selectAllSql() + " ORDER BY rowid");
        text += QString::fromUtf8(table->name) + u'\n';
        while (rows.executeStep()) {
            for (int column = 0; column < rows.getColumnCount(); ++column)
                text += QString::fromStdString(rows.getColumn(column).getString()) + u'|';
            text += u'\n';
        }
    }
    return text;
}

class FullDiskTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { FullDiskVfs::install(); }

    void SetUp() override { QSettings().clear(); }
    void TearDown() override { FullDiskVfs::setFull(false); }

    // Enrolled from the sandbox, the first cashier signed in, the till open, one sale made and
    // every event sent.
    void enrolAndSell()
    {
        await(t.state.init());
        await(t.state.activate(s("123456")));
        ASSERT_EQ(t.state.errorMessage(), std::nullopt);
        t.state.settingsStore().update(t.state.settingsStore().settings().copyWith(
            {.printerType = ReceiptPrinterType::disabled}));
        ASSERT_TRUE(await(t.state.loginWithPin(s("emp_0001"), s("1234"))));
        await(t.state.openTill(5000));
        soldId = await(completeSale(t.state, aSale())).saleId;
        while (t.syncWorker.running()) // the drain the till started
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_EQ(await(t.state.pushPendingSales()).pending, 0);
    }

    SaleToComplete aSale()
    {
        const Product product = await(allProducts(t.database)).first();
        return {.lines = {{.productId = product.id,
                    .sku = product.sku,
                    .description = product.description,
                    .quantity = 1,
                    .unitPriceMinor = product.priceMinor,
                    .unitCostBaseMinor = product.costBaseMinor}},
            .totalMinor = product.priceMinor,
            .currencyCode = s("USD"),
            .rateText = s("1000000"),
            .payments = {{s("CASH"), product.priceMinor}}};
    }

    QCoro::Task<> returnTheSale()
    {
        const Sale sale = *co_await t.database.saleById(soldId);
        const SaleLine line = (co_await t.database.linesForSale(soldId)).first();
        co_await t.repository.recordReturn({.approverId = s("emp_0003"),
            .lines = {{.saleLine = line, .quantity = 1}},
            .sale = sale});
    }

    QCoro::Task<> closeTheTill()
    {
        co_await t.state.closeTill(5000, 5000, t.state.drawerSession()->id, 0);
    }

    bool journalLeft() const { return QFile::exists(t.database.filePath() + s("-journal")); }

    SandboxProcess sandbox;
    TestTerminal t{QUrl(sandbox.baseUrl())};
    QString soldId;
};

// A sale, a return and a till close refused for space: the cashier reads why, nothing at all is
// written (the pending events neither), the journal does not linger, and the same action goes
// through once space is freed.
TEST_F(FullDiskTest, RefusedWritesLeaveNoTraceAndGoThroughOnceSpaceIsFreed)
{
    enrolAndSell();
    struct Action {
        const char *name;
        std::function<QCoro::Task<>()> run;
    };
    const Action actions[] = {
        {"sale", [this]() -> QCoro::Task<> { co_await completeSale(t.state, aSale()); }},
        {"return", [this] { return returnTheSale(); }},
        {"till close", [this] { return closeTheTill(); }},
    };
    // A sale waits to be sent while the disk is full.
    sandbox.setFaults(R"({"status500": 1000})");
    await(completeSale(t.state, aSale()));
    for (const Action &action : actions) {
        SCOPED_TRACE(action.name);
        const QString before = contentsOf(t.database.filePath());
        FullDiskVfs::setFull(true);
        const Outcome<void> refused = settle(action.run());
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(failureText(refused.error), kFullSentence);
        EXPECT_FALSE(journalLeft());
        FullDiskVfs::setFull(false);
        EXPECT_EQ(contentsOf(t.database.filePath()), before);

        await(action.run());
        EXPECT_NE(contentsOf(t.database.filePath()), before);
    }
    EXPECT_EQ(await(t.database.pendingOutboxCount()), 4);
}

// Enrolment and a catalog refresh refused for space say how much room the catalog needs and keep
// the catalog there was; once space is freed the terminal's own enrolment downloads it, with no
// new code and no restart.
TEST_F(FullDiskTest, ACatalogTheDiskCannotHoldSaysHowMuchRoomItNeeds)
{
    await(t.state.init());
    FullDiskVfs::setFull(true);
    await(t.state.activate(s("123456")));
    EXPECT_EQ(t.state.stage(), AppState::TerminalStage::needsActivation);
    EXPECT_TRUE(t.state.errorText().contains(QRegularExpression(
        s("^There is not enough free disk space for this catalog \\(about \\d+ MB needed\\)\\.$"))))
        << t.state.errorText().toStdString();
    EXPECT_FALSE(journalLeft());
    EXPECT_TRUE(await(allProducts(t.database)).isEmpty());

    FullDiskVfs::setFull(false);
    await(t.state.restoreEnrolment());
    ASSERT_EQ(t.state.errorMessage(), std::nullopt);
    EXPECT_EQ(t.state.stage(), AppState::TerminalStage::needsLogin);
    const QString catalog = contentsOf(t.database.filePath());
    EXPECT_FALSE(await(allProducts(t.database)).isEmpty());

    FullDiskVfs::setFull(true);
    await(t.state.refreshCatalog());
    EXPECT_TRUE(t.state.errorText().startsWith(s("There is not enough free disk space")));
    FullDiskVfs::setFull(false);
    EXPECT_EQ(contentsOf(t.database.filePath()), catalog);
    await(t.state.refreshCatalog());
    EXPECT_EQ(t.state.errorMessage(), std::nullopt);
}

// A filesystem of its own, mounted for the test and gone after it; none where this process may
// not mount one.
class SmallFilesystem
{
public:
    explicit SmallFilesystem(const char *size)
    {
        m_mounted
            = QProcess::execute(s("mount"),
                  {s("-t"), s("tmpfs"), s("-o"), s("size=") + s(size), s("tmpfs"), m_dir.path()})
            == 0;
    }
    ~SmallFilesystem()
    {
        if (m_mounted)
            QProcess::execute(s("umount"), {s("--lazy"), m_dir.path()});
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

    // Fills what is left with one file; removing it frees the space again.
    void fill() const
    {
        QFile ballast(ballastPath());
        ballast.open(QIODevice::WriteOnly);
        const QByteArray chunk(1 << 16, 'x');
        while (ballast.write(chunk) == chunk.size() && ballast.flush()) { }
    }
    void free() const { QFile::remove(ballastPath()); }

private:
    QString ballastPath() const { return m_dir.filePath(s("ballast")); }

    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// As a new user met it: an enrolment on a disk with no room at all, then a catalog too large for
// what the disk has left; then receipts to a folder, the store's logo and the credentials on a
// full disk.
TEST(FullFilesystemTest, EnrolmentAndReceiptsOnARealFullDisk)
{
    SmallFilesystem disk("2m");
    if (!disk.mounted())
        GTEST_SKIP() << "this process may not mount a filesystem";
    QSettings().clear();
    SandboxProcess sandbox({.arguments = {s("--products"), s("20000")}});
    const QString full = s("The terminal's disk is full. Free some space, then try again.");
    const QString credentialsFile = disk.path() + s("/credentials.json");
    {
        TestTerminal t(QUrl(sandbox.baseUrl()), {}, {}, disk.path(),
            std::make_unique<FileSecureStore>(credentialsFile));
        await(t.state.init());
        // The code is spent before the credentials meet the full disk: the enrolment stays in
        // hand, and is stored once there is room.
        disk.fill();
        await(t.state.activate(s("123456")));
        EXPECT_EQ(t.state.errorText(), full);
        ASSERT_TRUE(t.state.storeMissing());
        disk.free();
        await(t.state.restoreEnrolment());
        EXPECT_TRUE(t.state.errorText().startsWith(
            s("There is not enough free disk space for this catalog (about ")))
            << t.state.errorText().toStdString();
        EXPECT_FALSE(QFile::exists(t.database.filePath() + s("-journal")));
        EXPECT_TRUE(await(allProducts(t.database)).isEmpty());
    }
    TerminalSession stored(std::make_unique<FileSecureStore>(credentialsFile));
    await(stored.load());
    EXPECT_TRUE(stored.isActivated());

    // Receipts to a folder, the store's logo and the credentials: refused whole, and said so.
    FileSecureStore credentials(credentialsFile);
    disk.fill();
    const Outcome<void> printed = settle(
        FileReceiptPrinter(disk.path(), 80)
            .printReceipt({.saleId = s("s1"), .totalMinor = 100, .currencyCode = s("USD")}));
    ASSERT_TRUE(printed.error);
    EXPECT_EQ(failureText(printed.error), full);
    // No empty file in its place: the disk refused the bytes, so there is no receipt at all.
    EXPECT_TRUE(QDir(disk.path()).entryList({s("receipt_*")}, QDir::Files).isEmpty());
    ReceiptBrandingStore logo(disk.path() + s("/company_logo.bin"));
    const Outcome<void> logoSaved = settle(logo.updateFromBootstrap(
        Json::parse(R"({"tenant":{"logoDataUrl":"data:image/png;base64,iVBORw0KGgo="}})")));
    ASSERT_TRUE(logoSaved.error);
    EXPECT_EQ(failureText(logoSaved.error), full);
    const Outcome<void> saved = settle(credentials.write(s("orvane.branchId"), s("b1")));
    ASSERT_TRUE(saved.error);
    EXPECT_EQ(failureText(saved.error), full);
    EXPECT_TRUE(await(credentials.read(s("orvane.terminalToken"))));

    disk.free();
    EXPECT_EQ(
        settle(FileReceiptPrinter(disk.path(), 80)
                   .printReceipt({.saleId = s("s1"), .totalMinor = 100, .currencyCode = s("USD")}))
            .error,
        nullptr);
}

} // namespace
