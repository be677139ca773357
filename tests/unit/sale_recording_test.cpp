// A paid cart becomes a sale, its lines, stock decrements and one outbox event, together.

#include "data/database.h"
#include "data/pos_repository.h"
#include "data/row_writer.h"
#include "database_reads.h"
#include "settle.h"
#include "utils/json.h"
#include "utils/money.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs recordSale against a fresh SQLite file and checks what it leaves behind. The builders make
// a cart and its payments, each test adjusts them and awaits the repository, then reads back the
// sale row, its lines, stock and the outbox JSON. The clock is fixed, so times and payload text
// can be compared exactly. Tests that record several sales mark each event as synced before the
// next when they need the first pending event to be the newest sale's. Refused sales are checked
// by their error text and by the tables staying as they were.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The 250 ms matter: the sale row and the event's occurredAt hold whole seconds, while completedAt
// inside the payload keeps the milliseconds.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1709288130250, Qt::UTC); // 10:15:30.250Z

// Cost is half the price in integer division, so 1250 gives 625 and a price of 1 gives 0.
CartLine line(const char *productId, qint64 quantity, qint64 price,
    std::optional<QString> serial = std::nullopt)
{
    return {.productId = s(productId),
        .sku = s("SKU-") + s(productId),
        .description = s("Item ") + s(productId),
        .quantity = quantity,
        .unitPriceMinor = price,
        .unitCostBaseMinor = price / 2,
        .serialNumber = serial};
}

// The default lines add up to 2 × 1250 + 500 = 3000, so a test that wants full payment must pass
// payments of 3000 or replace the lines. Rates are text in millionths, which makes "1000000" a
// rate of one.
RecordSaleInput sale(
    QList<SalePaymentInput> payments, QString currency = s("USD"), QString rate = s("1000000"))
{
    return {.branchId = s("b1"),
        .terminalId = s("t1"),
        .cashierId = s("e1"),
        .currencyCode = currency,
        .exchangeRate = rate,
        .lines = {line("p1", 2, 1250), line("p2", 1, 500)},
        .payments = payments,
        .taxMinor = 391};
}

class SaleRecordingTest : public testing::Test
{
protected:
    // p1 is stocked in two branches so that a decrement that forgot to filter by branch would show
    // up in b2. p2 gets no stock row on purpose.
    void SetUp() override
    {
        await(database.run([](SQLite::Database &db) {
            insertRow(db,
                PartialInventoryStock{.productId = s("p1"), .branchId = s("b1"), .quantity = 5});
            insertRow(db,
                PartialInventoryStock{.productId = s("p1"), .branchId = s("b2"), .quantity = 5});
        }));
    }

    // Stock may legitimately go below zero, so a missing row is reported as -999 rather than as a
    // small negative number that could be a real quantity.
    qint64 stock(const char *productId, const char *branchId)
    {
        return await(database.run([p = s(productId), b = s(branchId)](SQLite::Database &db) {
            SQLite::Statement st(db,
                "SELECT quantity FROM inventory_stock "
                "WHERE product_id = ? AND branch_id = ?");
            sqlvalue::bind(st, 1, p);
            sqlvalue::bind(st, 2, b);
            return st.executeStep() ? st.getColumn(0).getInt64() : qint64(-999);
        }));
    }

    // The count check does not stop the test, because a fatal assertion cannot be used in a
    // function that returns a value. The empty list is therefore handled separately, before
    // events[0] is read.
    Json onlyEventPayload()
    {
        const QList<OutboxEvent> events = await(pendingOutbox(database));
        EXPECT_EQ(events.size(), 1);
        return events.isEmpty() ? Json() : Json::parse(events[0].payloadJson.toStdString());
    }

    // Keep this member order. The database needs the directory's path and the repository needs the
    // database, and destruction in reverse closes the database before the directory is removed.
    QTemporaryDir dir;
    AppDatabase database{dir.filePath(QStringLiteral("orvane_pos.sqlite"))};
    PosRepository repository{database, [] { return kNow; }};
};

TEST_F(SaleRecordingTest, StoresSaleLinesStockAndEventTogether)
{
    // Cash comes second here, yet the stored method below is CASH: taking the first payment's
    // method would give CARD.
    RecordSaleInput in = sale({{s("CARD"), 2000}, {s("CASH"), 1000}});
    in.lines[1].serialNumber = s("SN-42");
    const QString saleId = await(repository.recordSale(in));

    const Sale row = *await(database.saleById(saleId));
    // 2 × 1250 + 1 × 500 = 3000. The tax of 391 is stored beside the total and not added to it.
    EXPECT_EQ(row.totalMinor, 3000);
    EXPECT_EQ(row.taxMinor, 391);
    EXPECT_EQ(row.status, u"COMPLETED");
    EXPECT_EQ(row.paymentMethod, u"CASH");
    // The row keeps only method and amount, with amounts as JSON numbers. The event below sends
    // amounts as text and adds currency, base amount and rate to each payment.
    EXPECT_EQ(row.paymentsJson,
        u"[{\"method\":\"CARD\",\"amountMinor\":2000},"
        u"{\"method\":\"CASH\",\"amountMinor\":1000}]");
    EXPECT_EQ(row.drawerSessionId, std::nullopt);
    EXPECT_EQ(row.fiscalStatus, std::nullopt);
    EXPECT_EQ(row.completedAt, QDateTime::fromSecsSinceEpoch(1709288130, Qt::UTC));

    const QList<SaleLine> lines = await(database.linesForSale(saleId));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].quantity, 2);
    EXPECT_EQ(lines[0].serialNumber, std::nullopt);
    EXPECT_EQ(lines[1].serialNumber, s("SN-42"));
    EXPECT_EQ(lines[0].returnedQuantity, 0);

    EXPECT_EQ(stock("p1", "b1"), 3);
    EXPECT_EQ(stock("p1", "b2"), 5); // another branch's stock is not this sale's
    EXPECT_EQ(stock("p2", "b1"), -999); // no stock row is made for p2

    const QList<OutboxEvent> events = await(pendingOutbox(database));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, u"SALE_COMPLETED");
    EXPECT_EQ(events[0].occurredAt, row.completedAt);
    // Comparing the whole text pins key order and number format as well as values. Optional values
    // are left out instead of sent as null: there is no drawerSessionId, and p1 has no
    // serialNumber.
    EXPECT_EQ(events[0].payloadJson.toStdString(),
        R"({"saleId":")" + saleId.toStdString()
            + R"(","branchId":"b1","terminalId":"t1","cashierId":"e1","currencyCode":"USD",)"
              R"("totalMinor":"3000","taxMinor":"391","lines":[)"
              R"({"productId":"p1","sku":"SKU-p1","description":"Item p1","quantity":2,)"
              R"("unitPriceMinor":"1250","unitCostBaseMinor":"625"},)"
              R"({"productId":"p2","sku":"SKU-p2","description":"Item p2","quantity":1,)"
              R"("unitPriceMinor":"500","unitCostBaseMinor":"250","serialNumber":"SN-42"}],)"
              R"("payments":[{"method":"CARD","currencyCode":"USD","amountMinor":"2000",)"
              R"("amountBaseMinor":"2000","exchangeRate":"1000000"},)"
              R"({"method":"CASH","currencyCode":"USD","amountMinor":"1000",)"
              R"("amountBaseMinor":"1000","exchangeRate":"1000000"}],)"
              R"("completedAt":"2024-03-01T10:15:30.250Z"})");
}

TEST_F(SaleRecordingTest, TillSessionAndFiscalStateAreKept)
{
    RecordSaleInput in = sale({{s("CASH"), 3000}});
    in.drawerSessionId = s("d1");
    // This flag is what turns fiscalStatus into PENDING; without it the column stays empty, as the
    // first test checks.
    in.fiscalizationEnabled = true;
    const QString saleId = await(repository.recordSale(in));
    const Sale row = *await(database.saleById(saleId));
    EXPECT_EQ(row.drawerSessionId, s("d1"));
    EXPECT_EQ(row.fiscalStatus, s("PENDING"));
    EXPECT_EQ(onlyEventPayload()["drawerSessionId"], "d1");
}

struct MethodCase {
    QList<SalePaymentInput> payments;
    const char *stored;
};

// With cash present its position does not matter. Without it the first payment decides, so CARD
// then MOBILE stores CARD.
TEST_F(SaleRecordingTest, StoredMethodIsCashWheneverCashWasTaken)
{
    const MethodCase cases[] = {
        {{{s("CASH"), 1500}, {s("CARD"), 1500}}, "CASH"},
        {{{s("CARD"), 1500}, {s("MOBILE"), 1500}}, "CARD"},
        {{{s("MOBILE"), 1000}, {s("CASH"), 2000}}, "CASH"},
        {{{s("MOBILE"), 3000}}, "MOBILE"},
    };
    // All four sales share one database and take 8 units of p1 from a stock of 5. That works
    // because overselling is allowed.
    for (const MethodCase &c : cases) {
        const QString saleId = await(repository.recordSale(sale(c.payments)));
        EXPECT_EQ(await(database.saleById(saleId))->paymentMethod, s(c.stored)) << c.stored;
    }
}

struct RateCase {
    const char *rate;
    qint64 amountMinor;
    const char *amountBaseMinor;
};

// Base amount is amount × 1000000 / rate: 40500 at 13500000 gives 3000, and 3 at 2000000 gives
// 1.5, stored as 2. The payments do not match the cart's total of 3000 in most cases, and the sale
// is recorded all the same.
TEST_F(SaleRecordingTest, BaseAmountsFollowTheRate)
{
    const RateCase cases[] = {
        {"13500000", 40500, "3000"}, // 13.5 per base unit
        {"2000000", 3, "2"}, // 1.5 rounds away from zero
        {"1.5", 700, "700"}, // unusable rates count as 1 but are sent as given
        {"", 700, "700"},
    };
    for (const RateCase &c : cases) {
        await(repository.recordSale(sale({{s("CASH"), c.amountMinor}}, s("ZWG"), s(c.rate))));
        const QList<OutboxEvent> events = await(pendingOutbox(database));
        const Json payment = Json::parse(events[0].payloadJson.toStdString())["payments"][0];
        EXPECT_EQ(payment["amountBaseMinor"], c.amountBaseMinor) << c.rate;
        EXPECT_EQ(payment["exchangeRate"], c.rate);
        EXPECT_EQ(payment["currencyCode"], "ZWG");
        // Without this the next round would still find this sale's event pending, and events[0]
        // might not be the new one.
        await(markSynced(database, events[0].clientEventId));
    }
}

// Converting to the other currency and back must not lose a unit. At 1.3, a total of 5998 is
// 7797.4; paying 7797 converts back to 5997.69, which rounds to 5998. With rates above one the
// rounding error shrinks on the way back, but a rate below one would enlarge it and could miss the
// total.
TEST_F(SaleRecordingTest, FullPaymentInOtherCurrencyAddsUpToTheTotal)
{
    for (const char *rate : {"13500000", "27123456", "1300000"}) {
        RecordSaleInput in = sale({}, s("ZWG"), s(rate));
        in.lines = {line("p1", 3, 1999), line("p2", 1, 1)};
        const qint64 total = 3 * 1999 + 1;
        in.payments = {{s("CASH"), fromBaseMinor(total, s(rate))}};
        await(repository.recordSale(in));
        const QList<OutboxEvent> events = await(pendingOutbox(database));
        const Json payload = Json::parse(events[0].payloadJson.toStdString());
        EXPECT_EQ(payload["payments"][0]["amountBaseMinor"], payload["totalMinor"]) << rate;
        await(markSynced(database, events[0].clientEventId));
    }
}

// Five in stock less seven sold is -2: the sale goes through and the shortage stays visible.
TEST_F(SaleRecordingTest, OversellingDrivesStockNegative)
{
    RecordSaleInput in = sale({{s("CASH"), 8750}});
    in.lines = {line("p1", 7, 1250)};
    await(repository.recordSale(in));
    EXPECT_EQ(stock("p1", "b1"), -2);
}

TEST_F(SaleRecordingTest, NothingIsWrittenWhenAnyPartFails)
{
    const Outcome<QString> noPayment = settle(repository.recordSale(sale({})));
    EXPECT_NE(errorText(noPayment.error), "");

    // From here on every event insert fails, so an otherwise valid sale breaks at its outbox step.
    // The payment check runs before this, so its error cannot come from the trigger.
    await(database.run([](SQLite::Database &db) {
        db.exec("CREATE TRIGGER refuse_events BEFORE INSERT ON outbox_events "
                "BEGIN SELECT RAISE(ABORT, 'outbox is full'); END");
    }));
    // 9,999 units at 10^18 wrapped into a plausible-looking total before.
    RecordSaleInput tooLarge = sale({{s("CASH"), 3000}});
    // The product is 9999 × 10^18, while a qint64 ends near 9.2 × 10^18.
    tooLarge.lines = {line("p1", 9999, 1'000'000'000'000'000'000)};
    // The trigger is already in place, so seeing this message instead of "outbox is full" shows
    // that the total is refused before an event is inserted.
    EXPECT_EQ(errorText(settle(repository.recordSale(tooLarge)).error),
        "This sale's total is too large to record.");

    const Outcome<QString> failed = settle(repository.recordSale(sale({{s("CASH"), 3000}})));
    EXPECT_EQ(errorText(failed.error), "outbox is full");
    // These checks cover all three failed attempts at once: no sale, no stock change and no lines.
    EXPECT_TRUE(await(database.recentSales(10)).isEmpty());
    EXPECT_EQ(stock("p1", "b1"), 5);
    // Lines are counted in the table itself, since there is no sale id to look them up by and
    // orphaned lines would otherwise go unseen.
    EXPECT_EQ(await(database.run([](SQLite::Database &db) {
        return db.execAndGet("SELECT COUNT(*) FROM sale_lines").getInt64();
    })),
        0);
}

} // namespace
