// Long reads on the read-only connection: beside the writer, never in a sale's way, never
// behind a write that has finished, and unable to write.

#include "data/database.h"
#include "data/pos_repository.h"
#include "data/row_writer.h"
#include "domain/catalog_pages.h"
#include "settle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>

namespace {

using testing::HasSubstr;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

RecordSaleInput aSale()
{
    return {.branchId = s("b1"),
        .terminalId = s("t1"),
        .cashierId = s("e1"),
        .currencyCode = s("USD"),
        .exchangeRate = s("1000000"),
        .lines = {{.productId = s("p1"), .sku = s("SKU-1"), .quantity = 1, .unitPriceMinor = 500}},
        .payments = {{s("CASH"), 500}}};
}

class DatabaseReadsTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    AppDatabase database{dir.filePath(s("orvane_pos.sqlite"))};
    PosRepository repository{database};
};

// The read keeps its statement open, and so its view of the file, until the sale is recorded or
// a long while has passed; a reader that shared the writer's thread, or a file that locks
// readers against writers, would keep the sale waiting until then.
TEST_F(DatabaseReadsTest, ASaleIsRecordedWhileALongReadHoldsTheReader)
{
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto released = std::make_shared<std::binary_semaphore>(0);
    // Tasks start at once: the read is on its way while the test waits for it below.
    QCoro::Task<bool> read = database.read([started, released](SQLite::Database &db) {
        SQLite::Statement count(db, "SELECT COUNT(*) FROM sales");
        count.executeStep();
        started->store(true);
        return released->try_acquire_for(std::chrono::seconds(30));
    });
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!started->load() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(started->load());

    const QString saleId = await(repository.recordSale(aSale()));
    released->release();
    EXPECT_EQ(settle(std::move(read)).value, std::optional(true))
        << "the sale waited for the read to give up";
    EXPECT_EQ(await(database.recentSales(1)).value(0).id, saleId);
}

TEST_F(DatabaseReadsTest, TheReaderRefusesWrites)
{
    const QString saleId = await(repository.recordSale(aSale()));
    const Outcome<void> refused
        = settle(database.read([](SQLite::Database &db) { db.exec("DELETE FROM sales"); }));
    ASSERT_TRUE(refused.error);
    EXPECT_THAT(errorText(refused.error), HasSubstr("readonly"));
    EXPECT_EQ(await(database.recentSales(10)).size(), 1);
    EXPECT_TRUE(await(database.saleById(saleId)));
}

// Each write is read back at once, through the file's reader and, for an in-memory database,
// through the writer that holds it.
TEST(DatabaseReadsFreshnessTest, AReadSeesEveryWriteThatHasFinished)
{
    QTemporaryDir dir;
    for (const QString &path : {dir.filePath(s("orvane_pos.sqlite")), s(":memory:")}) {
        SCOPED_TRACE(path.toStdString());
        AppDatabase database(path);
        PosRepository repository(database);
        for (int i = 0; i < 20; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            await(database.run([id](SQLite::Database &db) {
                insertRow(db,
                    PartialProduct{.id = id,
                        .sku = id,
                        .description = s("Fresh item ") + id,
                        .priceMinor = 100,
                        .costBaseMinor = 50});
            }));
            const CatalogPage page = await(database.read(
                [id](SQLite::Database &db) { return readCatalogPage(db, s("b1"), id, {}, 5); }));
            EXPECT_EQ(page.products.value(0).id, id);

            const QString saleId = await(repository.recordSale(aSale()));
            EXPECT_EQ(await(database.recentSales(1)).value(0).id, saleId);
        }
    }
}

} // namespace
