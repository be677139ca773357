// Parking carts and bringing them back, against a real database file.

#include "data/database.h"
#include "data/pos_repository.h"
#include "data/row_writer.h"
#include "settle.h"
#include "utils/json.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds, recalls, lists and deletes carts through PosRepository, then reads rows back through
// AppDatabase, so that both the returned values and what is stored get checked. The repository
// asks the fixture's now for the time, so a test sets now before calling hold to fix the label,
// creation time and list order. The id that hold returns is what heldRow, recallHeldSale and
// deleteHeldSale take. Where a test needs payload text of its own choosing, it inserts the row
// directly with insertRow.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Built as local wall-clock time, so an expected label can be written from the same hour and
// minute with no conversion from UTC.
QDateTime localTime(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, 5), QTime(hour, minute, second), Qt::LocalTime);
}

// Has no serial number, so its payload line must lack that key. Two at 1250 make the 2500 that
// hold passes as the total.
const CartLine cable{.productId = s("p-cable"),
    .sku = s("CAB-1"),
    .description = s("USB cable"),
    .quantity = 2,
    .unitPriceMinor = 1250,
    .unitCostBaseMinor = 800};
// The quotes in the description must be escaped in the payload, while the accented letter and the
// symbol are expected there unescaped.
const CartLine phone{.productId = s("p-phone"),
    .sku = s("PH-9"),
    .description = s("Phone \"Café\" ☎"),
    .quantity = 1,
    .unitPriceMinor = 19999,
    .unitCostBaseMinor = 15000,
    .serialNumber = s("SN-0042")};

class HeldSalesTest : public testing::Test
{
protected:
    // The total stays 2500 whatever lines are passed, so it agrees with the lines only for the
    // default cart.
    QString hold(const char *cashierId, QList<CartLine> lines = {cable},
        std::optional<QString> drawerSessionId = std::nullopt)
    {
        return await(repository.holdSale({.cashierId = s(cashierId),
            .currencyCode = s("USD"),
            .drawerSessionId = std::move(drawerSessionId),
            .lines = std::move(lines),
            .totalMinor = 2500}));
    }

    // Throws when the row is missing, so a caller can use the result inside an expression without
    // checking an optional first.
    HeldSale heldRow(const QString &id)
    {
        const std::optional<HeldSale> row = await(database.heldSaleById(id));
        if (!row)
            throw std::runtime_error("no held sale " + id.toStdString());
        return *row;
    }

    // SQL cannot bind a table name as a parameter, so it is joined into the statement; pass only
    // literal names. The lambda keeps its own copy of the name.
    qint64 count(const char *table)
    {
        return await(database.run([table = std::string(table)](SQLite::Database &db) {
            return db.execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
        }));
    }

    // Members are destroyed in reverse order: the repository goes before the database it refers
    // to, and the database before the directory holding its file. Keep this order.
    QTemporaryDir dir;
    AppDatabase database{dir.filePath(QStringLiteral("orvane_pos.sqlite"))};
    // Tests that never set now get the label "Hold 09:05" from this value.
    QDateTime now = localTime(9, 5);
    PosRepository repository{database, [this] { return now; }};
};

TEST_F(HeldSalesTest, LabelIsTheLocalHourAndMinuteOfHolding)
{
    struct Case {
        int hour, minute;
        const char *label;
    };
    // Harare is two hours ahead of UTC, so 01:30 local is the previous day in UTC.
    for (const Case &c : {Case{9, 5, "Hold 09:05"}, Case{14, 30, "Hold 14:30"},
             Case{1, 30, "Hold 01:30"}, Case{23, 59, "Hold 23:59"}}) {
        SCOPED_TRACE(c.label);
        // The 42 seconds must not show in the label, yet must survive in createdAt, which is
        // compared with now in full.
        now = localTime(c.hour, c.minute, 42);
        const HeldSale row = heldRow(hold("cashier-a"));
        EXPECT_EQ(row.label, s(c.label));
        EXPECT_EQ(row.createdAt, now);
    }
}

TEST_F(HeldSalesTest, HoldWritesTheRowAndPayloadAndNothingElse)
{
    const QString id = hold("cashier-a", {cable, phone}, s("drawer-1"));

    const HeldSale row = heldRow(id);
    EXPECT_EQ(row.cashierId, u"cashier-a");
    EXPECT_EQ(row.drawerSessionId, s("drawer-1"));
    EXPECT_EQ(row.currencyCode, u"USD");
    // The total is stored as passed, not summed from the lines, which would give 2 x 1250 + 19999
    // = 22499.
    EXPECT_EQ(row.totalMinor, 2500);
    // Compared as exact text, so key order and spacing count, and a missing serial number must
    // leave its key out instead of writing null.
    EXPECT_EQ(row.payloadJson,
        s(R"({"lines":[)"
          R"({"productId":"p-cable","sku":"CAB-1","description":"USB cable",)"
          R"("quantity":2,"unitPriceMinor":1250,"unitCostBaseMinor":800},)"
          R"({"productId":"p-phone","sku":"PH-9","description":"Phone \"Café\" ☎",)"
          R"("quantity":1,"unitPriceMinor":19999,"unitCostBaseMinor":15000,)"
          R"("serialNumber":"SN-0042"}]})"));
    // Held carts never reach the back office.
    EXPECT_EQ(count("outbox_events"), 0);

    EXPECT_EQ(heldRow(hold("cashier-a")).drawerSessionId, std::nullopt);
}

TEST_F(HeldSalesTest, RecallReturnsTheSameCartAndKeepsTheRow)
{
    // The third cart repeats a line around another one, so recall must neither merge equal lines
    // nor reorder them. The empty cart must come back as a snapshot with no lines, not as nothing.
    const QList<QList<CartLine>> carts{{cable}, {phone}, {phone, cable, phone}, {}};
    for (const QList<CartLine> &lines : carts) {
        SCOPED_TRACE(lines.size());
        const QString id = hold("cashier-a", lines);
        const HeldCartSnapshot expected{.label = s("Hold 09:05"), .lines = lines};
        EXPECT_EQ(await(repository.recallHeldSale(id)), expected);
        // Recall only reads; the row stays until deleteHeldSale is called for it.
        EXPECT_TRUE(await(database.heldSaleById(id)).has_value());
    }
}

TEST_F(HeldSalesTest, DeletedCartIsGoneAndDeletingTwiceIsHarmless)
{
    const QString id = hold("cashier-a");
    // Held by the same cashier at the same minute, so it shares its label with the first cart and
    // only the id tells them apart.
    const QString other = hold("cashier-a");
    await(repository.deleteHeldSale(id));
    await(repository.deleteHeldSale(id));

    EXPECT_EQ(await(repository.recallHeldSale(id)), std::nullopt);
    // An id that was never held gives the same empty result as a deleted one, not an error.
    EXPECT_EQ(await(repository.recallHeldSale(s("never-held"))), std::nullopt);
    EXPECT_NE(await(repository.recallHeldSale(other)), std::nullopt);
}

TEST_F(HeldSalesTest, NullSerialNumberIsRecalledAsNone)
{
    // hold leaves the key out when there is no serial number, so an explicit null has to be
    // inserted by hand.
    await(database.run([](SQLite::Database &db) {
        insertRow(db,
            PartialHeldSale{.id = s("h1"),
                .label = s("Hold 10:00"),
                .cashierId = s("cashier-a"),
                .currencyCode = s("USD"),
                .totalMinor = 100,
                .payloadJson = s(R"({"lines":[{"productId":"p","sku":"s",)"
                                 R"("description":"d","quantity":1,)"
                                 R"("unitPriceMinor":100,)"
                                 R"("unitCostBaseMinor":50,)"
                                 R"("serialNumber":null}]})"),
                .createdAt = localTime(10, 0)});
    }));
    const std::optional<HeldCartSnapshot> snapshot = await(repository.recallHeldSale(s("h1")));
    ASSERT_TRUE(snapshot.has_value());
    ASSERT_EQ(snapshot->lines.size(), 1);
    EXPECT_EQ(snapshot->lines[0].serialNumber, std::nullopt);
}

TEST_F(HeldSalesTest, MalformedPayloadFailsTheRecallAndKeepsTheRow)
{
    const char *const good = R"("productId":"p","sku":"s","description":"d",)"
                             R"("quantity":1,"unitPriceMinor":100,"unitCostBaseMinor":50)";
    // The closing brace is left off so that the last payload can end one copy as a valid line and
    // add a numeric serialNumber to the other. One bad line must fail the whole cart.
    const std::string line = std::string("{") + good;
    // Goes from text that is not JSON, through a wrong root or wrong lines value, to single fields
    // that are missing, null, of the wrong type or fractional.
    const std::vector<std::string> payloads{
        "not json",
        "",
        "[]",
        "{}",
        R"({"lines":{}})",
        R"({"lines":null})",
        R"({"lines":[1]})",
        R"({"lines":[{"sku":"s","description":"d","quantity":1,)"
        R"("unitPriceMinor":100,"unitCostBaseMinor":50}]})",
        R"({"lines":[{"productId":null,"sku":"s","description":"d","quantity":1,)"
        R"("unitPriceMinor":100,"unitCostBaseMinor":50}]})",
        R"({"lines":[{"productId":"p","sku":"s","description":"d","quantity":"1",)"
        R"("unitPriceMinor":100,"unitCostBaseMinor":50}]})",
        R"({"lines":[{"productId":"p","sku":"s","description":"d","quantity":1,)"
        R"("unitPriceMinor":1.5,"unitCostBaseMinor":50}]})",
        R"({"lines":[{"productId":"p","sku":"s","description":"d","quantity":1,)"
        R"("unitPriceMinor":100}]})",
        R"({"lines":[)" + line + R"(},)" + line + R"(,"serialNumber":7}]})",
    };
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        SCOPED_TRACE(payloads[i]);
        const QString id = s("bad-") + QString::number(i);
        await(database.run([&](SQLite::Database &db) {
            insertRow(db,
                PartialHeldSale{.id = id,
                    .label = s("Hold 10:00"),
                    .cashierId = s("cashier-a"),
                    .currencyCode = s("USD"),
                    .totalMinor = 100,
                    .payloadJson = QString::fromStdString(payloads[i]),
                    .createdAt = localTime(10, 0)});
        }));
        // settle hands the error back as a value, so its type can be checked below. Even text that
        // does not parse must surface as JsonShapeError.
        const Outcome<std::optional<HeldCartSnapshot>> outcome
            = settle(repository.recallHeldSale(id));
        EXPECT_TRUE(outcome.error) << "recalled " << payloads[i];
        EXPECT_THROW(std::rethrow_exception(outcome.error), JsonShapeError);
        EXPECT_TRUE(await(database.heldSaleById(id)).has_value());
    }
}

TEST_F(HeldSalesTest, ListingIsPerCashierNewestFirst)
{
    // The three holds are ten minutes apart, with cashier-b between the two of cashier-a, so both
    // the filter and the order show in the results.
    now = localTime(9, 0);
    const QString a1 = hold("cashier-a");
    now = localTime(9, 10);
    const QString b1 = hold("cashier-b");
    now = localTime(9, 20);
    const QString a2 = hold("cashier-a");

    const auto ids = [](const QList<HeldSale> &rows) {
        QStringList out;
        for (const HeldSale &row : rows)
            out << row.id;
        return out;
    };
    EXPECT_EQ(ids(await(repository.listHeldSales(s("cashier-a")))), (QStringList{a2, a1}));
    EXPECT_EQ(ids(await(repository.listHeldSales(s("cashier-b")))), (QStringList{b1}));
    // Without a cashier the filter is dropped and all three rows merge by time: 09:20, 09:10,
    // 09:00.
    EXPECT_EQ(ids(await(repository.listHeldSales(std::nullopt))), (QStringList{a2, b1, a1}));
    EXPECT_TRUE(await(repository.listHeldSales(s("cashier-c"))).isEmpty());
}

} // namespace
