// Returns against a real database file: what a return writes, what it refuses (and that a
// refusal writes nothing), and how the refund is spread over the sale's payments.

#include "data/database.h"
#include "data/pos_repository.h"
#include "data/refund_payments.h"
#include "data/row_writer.h"
#include "database_reads.h"
#include "settle.h"
#include "utils/json.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks the refund split as a pure function first, then whole returns through recordReturn on a
// temporary SQLite file. The fixture inserts sales, lines and stock directly, builds the input
// from the rows as stored at that moment, and reads back status, returned units, stock and the
// newest event. Refusals are proved by comparing a text snapshot of the affected tables before and
// after. Because input is a copy, a test can hold on to it while the database moves on, which is
// how stale and competing returns are tried. The clock advances with each use, so successive
// returns get different times.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The milliseconds are there to be seen: the payload keeps .678, while the stored event time is
// cut to the whole second.
const QDateTime kStart = QDateTime::fromString(s("2024-01-02T03:04:05.678Z"), Qt::ISODateWithMs);

// "CASH 1000, CARD 500": the methods and amounts of refund entries, in order.
std::string summary(const Json &entries)
{
    std::string out;
    for (const Json &entry : entries) {
        // Both values are read as strings, so an amount sent as a JSON number would fail here
        // rather than pass unnoticed.
        out += (out.empty() ? "" : ", ") + entry.at("method").get<std::string>() + " "
            + entry.at("amountMinor").get<std::string>();
    }
    return out;
}

// Sets just what the split is tested on: currency, fallback method and payments text. No database
// is involved.
Sale paidWith(const char *paymentsJson, const char *paymentMethod = "CASH")
{
    Sale sale;
    sale.currencyCode = s("ZWG");
    sale.paymentMethod = s(paymentMethod);
    sale.paymentsJson = s(paymentsJson);
    return sale;
}

struct SplitCase {
    const char *name;
    const char *paymentsJson;
    const char *paymentMethod;
    qint64 refund;
    const char *expected;
};

// Each payment but the last gets refund × its amount / sum of all amounts, rounded, and the last
// gets what remains. For thirds of 1000 that is 333, 333 and then 334. Shares are taken from the
// original refund, not from what is left: the latter would make the second share 667 / 2 = 333.5,
// rounded to 334. For a refund of 1 over two equal payments the first share is 0.5, rounded to 1,
// so nothing remains and the second entry is dropped.
TEST(RefundPayments, SplitInProportionToWhatEachPaymentPaid)
{
    const SplitCase cases[] = {
        {"two to one",
            R"([{"method":"CASH","amountMinor":2000},{"method":"CARD","amountMinor":1000}])",
            "CASH", 1500, "CASH 1000, CARD 500"},
        {"thirds, last takes the rounding",
            R"([{"method":"CASH","amountMinor":1000},{"method":"CARD","amountMinor":1000},
             {"method":"MOBILE","amountMinor":1000}])",
            "CASH", 1000, "CASH 333, CARD 333, MOBILE 334"},
        {"half a unit rounds up, zero share left out",
            R"([{"method":"CASH","amountMinor":1000},{"method":"CARD","amountMinor":1000}])",
            "CASH", 1, "CASH 1"},
        {"cash only", R"([{"method":"CASH","amountMinor":5000}])", "CASH", 1234, "CASH 1234"},
        {"amounts kept as text",
            R"([{"method":"CARD","amountMinor":"3000"},{"method":"MOBILE","amountMinor":"1000"}])",
            "CARD", 400, "CARD 300, MOBILE 100"},
        {"entry without a method takes the sale's",
            R"([{"amountMinor":1000},{"method":"CARD","amountMinor":1000}])", "MOBILE", 200,
            "MOBILE 100, CARD 100"},
        {"unreadable amount counts as nothing",
            R"([{"method":"CASH","amountMinor":"ten"},{"method":"CARD","amountMinor":1000}])",
            "CASH", 500, "CARD 500"},
        {"last payment with nothing left gets no entry",
            R"([{"method":"CASH","amountMinor":1000},{"method":"CARD","amountMinor":0}])", "CASH",
            500, "CASH 500"},
        {"no refund", R"([{"method":"CASH","amountMinor":1000}])", "CASH", 0, ""},
        {"negative refund", R"([{"method":"CASH","amountMinor":1000}])", "CASH", -5, ""},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summary(buildRefundPayments(paidWith(c.paymentsJson, c.paymentMethod), c.refund)),
            c.expected);
    }
}

// One bad entry can void the whole list. An amount such as "ten" merely counts as zero, but a
// negative amount in text does not: "-100" beside 500 falls back although the sum is positive.
// Amounts beyond the signed 64-bit range, or a sum that passes it as 9223372036854775807 + 1 does,
// fall back too.
TEST(RefundPayments, UnusablePaymentsGiveTheWholeRefundToTheSaleMethod)
{
    const char *unusable[] = {
        "",
        "not json",
        "[]",
        R"({"method":"CASH","amountMinor":1000})",
        R"([{"method":"CASH","amountMinor":1000}, 7])",
        R"([{"method":"CASH","amountMinor":0}])",
        R"([{"method":"CASH","amountMinor":-100},{"method":"CARD","amountMinor":50}])",
        R"([{"method":7,"amountMinor":1000}])",
        (R"([{"method":"CASH","amountMinor":9223372036854775807},)"
         R"({"method":"CARD","amountMinor":1}])"),
        R"([{"method":"CASH","amountMinor":18446744073709551615}])",
        R"([{"method":"CASH","amountMinor":"18446744073709551615"},{"method":"CARD","amountMinor":1}])",
        R"([{"method":"CASH","amountMinor":"-100"},{"method":"CARD","amountMinor":500}])",
    };
    // The sale's method is CARD while many of the lists name CASH, so a result taken from a list
    // instead of the fallback would be noticed.
    for (const char *payments : unusable) {
        SCOPED_TRACE(payments);
        EXPECT_EQ(buildRefundPayments(paidWith(payments, "CARD"), 700).dump(),
            R"([{"method":"CARD","currencyCode":"ZWG","amountMinor":"700",)"
            R"("amountBaseMinor":"700","exchangeRate":"1000000"}])");
    }
}

// The base amount equals the amount even though the sale is in ZWG: refund entries are not
// converted, and the rate of 1000000 stands for one.
TEST(RefundPayments, EntriesCarryTheSaleCurrencyAtRateOne)
{
    const Sale sale = paidWith(
        R"([{"method":"CASH","amountMinor":2000},{"method":"CARD","amountMinor":1000}])");
    EXPECT_EQ(buildRefundPayments(sale, 1500).dump(),
        R"([{"method":"CASH","currencyCode":"ZWG","amountMinor":"1000",)"
        R"("amountBaseMinor":"1000","exchangeRate":"1000000"},)"
        R"({"method":"CARD","currencyCode":"ZWG","amountMinor":"500",)"
        R"("amountBaseMinor":"500","exchangeRate":"1000000"}])");
}

// Sales in the database at the start of every test, all sold in branch b1:
//   s1    l1  p1 x3 at 500, paid in cash
//   s2    l2a p1 x1 at 500 (serial SN-1), l2b p2 x2 at 250; paid by card 600 and mobile 400
//   done  ld  p1 x1 at 500, already returned
//   free  lf  p2 x1 at 0
// Stock: p1 is 10 in b1 and 10 in b2; p2 has no stock row.
class SaleReturnsTest : public testing::Test
{
protected:
    // Rows go straight into the tables without passing through the repository, so no outbox events
    // exist when a test starts. The tests that count events rely on that.
    void SetUp() override
    {
        insertSale("s1", R"([{"method":"CASH","amountMinor":1500}])", "CASH");
        insertLine("l1", "s1", "p1", 3, 500);
        insertSale("s2",
            R"([{"method":"CARD","amountMinor":600},{"method":"MOBILE","amountMinor":400}])",
            "CARD", "ZWG");
        insertLine("l2a", "s2", "p1", 1, 500, s("SN-1"));
        insertLine("l2b", "s2", "p2", 2, 250);
        insertSale("done", R"([{"method":"CASH","amountMinor":500}])", "CASH", "USD", "RETURNED");
        // Written out in full because insertLine has no parameter for returnedQuantity, and this
        // line must already be used up.
        insert(PartialSaleLine{.id = s("ld"),
            .saleId = s("done"),
            .productId = s("p1"),
            .quantity = 1,
            .returnedQuantity = 1,
            .unitPriceMinor = 500,
            .unitCostBaseMinor = 300});
        // Price zero and no payments: the one sale whose line is returnable but yields a refund of
        // nothing.
        insertSale("free", "[]", "CASH");
        insertLine("lf", "free", "p2", 1, 0);
        for (const char *branch : {"b1", "b2"})
            insert(
                PartialInventoryStock{.productId = s("p1"), .branchId = s(branch), .quantity = 10});
    }

    // The row type selects the table, so one helper serves sales, lines and stock. The lambda
    // holds its own copy of the row.
    template <typename Partial> void insert(Partial row)
    {
        await(database.run([row](SQLite::Database &db) { insertRow(db, row); }));
    }

    void insertSale(const char *id, const char *paymentsJson, const char *paymentMethod,
        const char *currency = "USD", const char *status = "COMPLETED")
    {
        // The total is 1000 whatever the lines add up to. Refunds come from quantity × unit price
        // instead: s1 has 3 × 500 and gives back 500 and then 1000, more than this total.
        // completedAt lies a day before the first return.
        insert(PartialSale{.id = s(id),
            .branchId = s("b1"),
            .terminalId = s("t1"),
            .cashierId = s("cashier-ann"),
            .currencyCode = s(currency),
            .totalMinor = 1000,
            .status = s(status),
            .paymentMethod = s(paymentMethod),
            .paymentsJson = s(paymentsJson),
            .completedAt = kStart.addDays(-1)});
    }

    // Cost is three fifths of the price, multiplied before dividing so that integer division loses
    // nothing here: 500 gives 300 and 250 gives 150.
    void insertLine(const char *id, const char *saleId, const char *productId, qint64 quantity,
        qint64 unitPrice, std::optional<QString> serial = std::nullopt)
    {
        insert(PartialSaleLine{.id = s(id),
            .saleId = s(saleId),
            .productId = s(productId),
            .quantity = quantity,
            .unitPriceMinor = unitPrice,
            .unitCostBaseMinor = unitPrice * 3 / 5,
            .serialNumber = serial});
    }

    // What the returns screen would send now: the sale and the picked lines as currently
    // stored (a line of any sale may be picked, to try lines that are not the sale's).
    RecordReturnInput returning(const char *saleId, QList<std::pair<const char *, qint64>> picks)
    {
        // The catalog holds p1 alone. A returned p2 line therefore has no product to describe it,
        // and the payload sends an empty sku and the product id as description.
        Product mug;
        mug.id = s("p1");
        mug.sku = s("SKU-1");
        mug.description = s("Blue mug");
        RecordReturnInput in{.approverId = s("sup-zoe"),
            .productsById = {{mug.id, mug}},
            .sale = *await(database.saleById(s(saleId)))};
        // Each line is copied as it stands now, including returnedQuantity. Later returns do not
        // update the copy, which the stale-row tests depend on.
        for (const auto &[lineId, quantity] : picks)
            in.lines.append({.saleLine = storedLine(lineId), .quantity = quantity});
        return in;
    }

    // The id must belong to a stored line, because the row is dereferenced without a check for
    // none.
    SaleLine storedLine(const char *lineId)
    {
        return await(database.run([id = s(lineId)](SQLite::Database &db) {
            SQLite::Statement st(db, Tables::saleLines.selectAllSql() + " WHERE id = ?");
            sqlvalue::bind(st, 1, id);
            return *readFirstRow<SaleLine>(st);
        }));
    }

    // Status and returned units are read from the database on each call, so they show the latest
    // return and not the caller's copy.
    QString status(const char *saleId) { return await(database.saleById(s(saleId)))->status; }
    qint64 returned(const char *lineId) { return storedLine(lineId).returnedQuantity; }

    // Gives -1 when there is no row. Stock in these tests starts at 10 and only grows, so -1
    // cannot be a real quantity.
    qint64 stock(const char *productId, const char *branchId)
    {
        return await(database.run([=](SQLite::Database &db) {
            SQLite::Statement st(db,
                "SELECT quantity FROM inventory_stock "
                "WHERE product_id = ? AND branch_id = ?");
            st.bind(1, productId);
            st.bind(2, branchId);
            return st.executeStep() ? st.getColumn(0).getInt64() : -1;
        }));
    }

    // Every row a return may touch, as one text, to show that a refusal wrote nothing.
    std::string snapshot()
    {
        return await(database.run([](SQLite::Database &db) {
            std::string out;
            // The ORDER BY in each query keeps the text the same for the same rows; without it two
            // equal states could compare as different.
            for (const char *sql : {"SELECT id || status FROM sales ORDER BY id",
                     "SELECT id || returned_quantity FROM sale_lines ORDER BY id",
                     "SELECT product_id || branch_id || quantity FROM inventory_stock ORDER BY 1",
                     "SELECT client_event_id FROM outbox_events ORDER BY 1"}) {
                SQLite::Statement st(db, sql);
                while (st.executeStep())
                    out += st.getColumn(0).getString() + ";";
                // Ends each table's part, so rows cannot be mistaken for those of the next table
                // even when one is empty, as the outbox is at the start.
                out += "|";
            }
            return out;
        }));
    }

    Json lastReturnPayload()
    {
        // Takes the newest event instead of the pending list, since a test may make several
        // returns without marking any as synced. value(0) yields an empty event when there is
        // none, so a failed count does not lead to reading past the end.
        const QList<OutboxEvent> events = await(database.recentOutboxEvents(1));
        EXPECT_EQ(events.size(), 1);
        EXPECT_EQ(events.value(0).type, u"SALE_RETURNED");
        return Json::parse(toStd(events.value(0).payloadJson));
    }

    // An accepted return gives an empty text, so comparing with a message also proves that the
    // return was refused.
    std::string refusal(const RecordReturnInput &in)
    {
        return errorText(settle(repository.recordReturn(in)).error);
    }

    // The order of these members matters: the directory must outlive the database, and the
    // database and ticks must exist before the repository whose clock uses them.
    QTemporaryDir dir;
    AppDatabase database{dir.filePath(s("orvane_pos.sqlite"))};
    qint64 ticks = 0; // each return happens one second after the last
    // The old value of ticks is used before it is raised, so the first return falls exactly on
    // kStart, the time the payload test expects. Steps of a whole second keep events apart,
    // because their stored time drops the milliseconds.
    PosRepository repository{database, [this] { return kStart.addSecs(ticks++); }};
};

// Stock goes from 10 to 11 to 13 and the refunds are 1 × 500 and 2 × 500. Each event carries just
// its own units and amount, not the running sum.
TEST_F(SaleReturnsTest, OneUnitThenTheRestOfAOneLineSale)
{
    await(repository.recordReturn(returning("s1", {{"l1", 1}})));
    EXPECT_EQ(status("s1"), u"PARTIALLY_RETURNED");
    EXPECT_EQ(returned("l1"), 1);
    EXPECT_EQ(stock("p1", "b1"), 11);
    Json payload = lastReturnPayload();
    // The key is present only on a partial return, so absence is read as false here and checked
    // with contains once the sale is fully returned.
    EXPECT_EQ(payload.value("isPartial", false), true);
    EXPECT_EQ(payload["totalMinor"], "500");

    await(repository.recordReturn(returning("s1", {{"l1", 2}})));
    EXPECT_EQ(status("s1"), u"RETURNED");
    EXPECT_EQ(returned("l1"), 3);
    EXPECT_EQ(stock("p1", "b1"), 13);
    payload = lastReturnPayload();
    EXPECT_FALSE(payload.contains("isPartial"));
    EXPECT_EQ(payload["totalMinor"], "1000");
    EXPECT_EQ(payload["lines"][0]["quantity"], 2);
}

// Whether a return is partial depends on every line of the sale, not just the ones picked. The
// first return uses up l2a but leaves l2b open. The second names l2b alone and still completes the
// sale, because the units stored for l2a count as well.
TEST_F(SaleReturnsTest, OneLineOfTwoInFullIsStillPartial)
{
    await(repository.recordReturn(returning("s2", {{"l2a", 1}})));
    EXPECT_EQ(status("s2"), u"PARTIALLY_RETURNED");
    EXPECT_EQ(lastReturnPayload().value("isPartial", false), true);

    await(repository.recordReturn(returning("s2", {{"l2b", 2}})));
    EXPECT_EQ(status("s2"), u"RETURNED");
    EXPECT_FALSE(lastReturnPayload().contains("isPartial"));
    EXPECT_EQ(returned("l2a"), 1);
    EXPECT_EQ(returned("l2b"), 2);
}

struct RefusalCase {
    const char *name;
    const char *saleId;
    QList<std::pair<const char *, qint64>> picks;
    const char *message;
    // Edits the input after it is built. The case of a missing sale needs this, since returning()
    // must load a real sale before its id can be swapped.
    std::function<void(RecordReturnInput &)> change = nullptr;
};

TEST_F(SaleReturnsTest, RefusalsWriteNothing)
{
    // Units are added up per line: l1 picked twice with 2 is 4 of 3, though each pick would pass
    // alone. In the case with a bad second line, l2a by itself would be accepted, so the unchanged
    // snapshot shows that nothing is kept from the good half. The case with status RETURNED and no
    // lines fixes the order of checks, as either message could apply.
    const RefusalCase cases[] = {
        {"no units", "s1", {{"l1", 0}}, "Invalid return quantity for p1."},
        {"more units than sold", "s1", {{"l1", 4}}, "Invalid return quantity for p1."},
        {"one line listed twice beyond its units", "s1", {{"l1", 2}, {"l1", 2}},
            "Invalid return quantity for p1."},
        {"second line bad, first fine", "s2", {{"l2a", 1}, {"l2b", 3}},
            "Invalid return quantity for p2."},
        {"a line of another sale", "s1", {{"l2b", 1}}, "Invalid return quantity for p2."},
        {"no lines", "s1", {}, "Select at least one line to return."},
        {"already returned", "done", {{"ld", 1}}, "This sale cannot be returned."},
        {"status is checked before the lines", "done", {}, "This sale cannot be returned."},
        {"sale no longer stored", "s1", {{"l1", 1}}, "This sale cannot be returned.",
            [](RecordReturnInput &in) { in.sale.id = s("gone"); }},
        {"nothing to refund", "free", {{"lf", 1}},
            "Nothing to refund: the selected lines have no price."},
    };
    // One snapshot serves all the cases, since none of them may change anything. A case that did
    // write would make the later comparisons fail as well.
    const std::string before = snapshot();
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        RecordReturnInput in = returning(c.saleId, c.picks);
        if (c.change)
            c.change(in);
        EXPECT_EQ(refusal(in), c.message);
        EXPECT_EQ(snapshot(), before);
    }
}

// Limits are checked against the stored units and not against the caller's copy. The copy says 0
// of 3 returned, so 2 more would seem fine, but with 2 already stored the sum is 4 and the return
// is refused.
TEST_F(SaleReturnsTest, StaleRowsCannotReturnTheSameUnitsTwice)
{
    const RecordReturnInput stale = returning("s1", {{"l1", 2}});
    await(repository.recordReturn(stale));

    // The caller's rows still show three units; the database knows only one is left.
    const std::string before = snapshot();
    EXPECT_EQ(refusal(stale), "Invalid return quantity for p1.");
    EXPECT_EQ(snapshot(), before);

    // The last unit is counted on top of what is stored, and completes the sale.
    RecordReturnInput last = stale;
    // The copy still says 0 returned. Had the new count been worked out from it, l1 would end at 1
    // and the sale would stay open, instead of reaching 2 + 1 = 3.
    last.lines[0].quantity = 1;
    await(repository.recordReturn(last));
    EXPECT_EQ(returned("l1"), 3);
    EXPECT_EQ(status("s1"), u"RETURNED");
    EXPECT_FALSE(lastReturnPayload().contains("isPartial"));

    // A sale row read while it was still open cannot reopen it.
    EXPECT_EQ(refusal(last), "This sale cannot be returned.");
    // 10 + 2 + 1: neither of the two refused returns added anything.
    EXPECT_EQ(stock("p1", "b1"), 13);
}

// Both inputs claim 2 of 3 units from the same starting state. The check and the update must act
// as one step, or both would pass and 4 units would come back.
TEST_F(SaleReturnsTest, TwoReturnsRacingForTheSameUnitsOnlyOneWins)
{
    const RecordReturnInput in = returning("s1", {{"l1", 2}});
    // Both start before either is awaited, as two screens would.
    QCoro::Task<QString> first = repository.recordReturn(in);
    QCoro::Task<QString> second = repository.recordReturn(in);
    // The one started first is expected to win, so the order of the two calls above matters to
    // these two lines.
    EXPECT_EQ(errorText(settle(std::move(first)).error), "");
    EXPECT_EQ(errorText(settle(std::move(second)).error), "Invalid return quantity for p1.");
    EXPECT_EQ(returned("l1"), 2);
    EXPECT_EQ(stock("p1", "b1"), 12);
    // The losing return must leave no event either, or the same refund would be sent twice.
    EXPECT_EQ(await(database.pendingOutboxCount()), 1);
}

// Both lines are returned in full, so p1 gains one in b1 while b2 keeps its 10.
TEST_F(SaleReturnsTest, StockGoesBackToTheSaleBranchOnly)
{
    await(repository.recordReturn(returning("s2", {{"l2a", 1}, {"l2b", 2}})));
    EXPECT_EQ(stock("p1", "b1"), 11);
    EXPECT_EQ(stock("p1", "b2"), 10);
    // A product without a stock row gets none.
    EXPECT_EQ(stock("p2", "b1"), -1);
}

struct RefundMethodCase {
    const char *paymentsJson;
    const char *paymentMethod;
    const char *refundMethod;
    const char *refundPayments;
};

// Each case returns one of three units, 500 out of 1500 paid: the payment of 1000 gets 333.33,
// rounded to 333, and the last takes 167. In the third case the first refund entry is CARD, yet
// the method sent is CASH because cash is among them. With unreadable payments the single entry
// carries the sale's own method, and so does the return.
TEST_F(SaleReturnsTest, RefundMethodPrefersCashElseTheFirstRefundEntry)
{
    const RefundMethodCase cases[] = {
        {R"([{"method":"CASH","amountMinor":1500}])", "CASH", "CASH", "CASH 500"},
        {R"([{"method":"CARD","amountMinor":1000},{"method":"MOBILE","amountMinor":500}])", "CARD",
            "CARD", "CARD 333, MOBILE 167"},
        {R"([{"method":"CARD","amountMinor":1000},{"method":"CASH","amountMinor":500}])", "CASH",
            "CASH", "CARD 333, CASH 167"},
        {"unreadable", "MOBILE", "MOBILE", "MOBILE 500"},
    };
    int n = 0;
    for (const RefundMethodCase &c : cases) {
        SCOPED_TRACE(c.paymentsJson);
        // Every case adds its sale to the same database, so ids are numbered to avoid a clash. The
        // strings are named variables because the helpers receive bare pointers into them.
        const std::string saleId = "r" + std::to_string(n++);
        const std::string lineId = saleId + "-line";
        insertSale(saleId.c_str(), c.paymentsJson, c.paymentMethod);
        insertLine(lineId.c_str(), saleId.c_str(), "p1", 3, 500);
        await(repository.recordReturn(returning(saleId.c_str(), {{lineId.c_str(), 1}})));
        const Json payload = lastReturnPayload();
        EXPECT_EQ(payload["refundMethod"], c.refundMethod);
        EXPECT_EQ(summary(payload["refundPayments"]), c.refundPayments);
    }
}

TEST_F(SaleReturnsTest, ThePayloadAsSent)
{
    // One unit of each line is 500 + 250 = 750. Payments of 600 and 400 split that as 750 × 600 /
    // 1000 = 450 and the remaining 300. One unit of l2b is still out, hence isPartial. Only l2a
    // was sold with a serial number, so the second line has no such key.
    const QString returnId
        = await(repository.recordReturn(returning("s2", {{"l2a", 1}, {"l2b", 1}})));

    const QList<OutboxEvent> events = await(pendingOutbox(database));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].type, u"SALE_RETURNED");
    // The event's own time is compared at whole seconds, while returnedAt in the payload below
    // keeps the milliseconds.
    EXPECT_EQ(
        events[0].occurredAt, QDateTime::fromSecsSinceEpoch(kStart.toSecsSinceEpoch(), Qt::UTC));
    // The cashier is the one who made the sale; p2 is not in the catalog handed in.
    EXPECT_EQ(events[0].payloadJson.toStdString(),
        R"({"returnId":")" + returnId.toStdString()
            + R"(","originalSaleId":"s2","branchId":"b1","terminalId":"t1",)"
              R"("cashierId":"cashier-ann","approverId":"sup-zoe","currencyCode":"ZWG",)"
              R"("totalMinor":"750","refundMethod":"CARD","isPartial":true,)"
              R"("refundPayments":[)"
              R"({"method":"CARD","currencyCode":"ZWG","amountMinor":"450",)"
              R"("amountBaseMinor":"450","exchangeRate":"1000000"},)"
              R"({"method":"MOBILE","currencyCode":"ZWG","amountMinor":"300",)"
              R"("amountBaseMinor":"300","exchangeRate":"1000000"}],)"
              R"("lines":[)"
              R"({"productId":"p1","sku":"SKU-1","description":"Blue mug","quantity":1,)"
              R"("unitPriceMinor":"500","unitCostBaseMinor":"300","serialNumber":"SN-1"},)"
              R"({"productId":"p2","sku":"","description":"p2","quantity":1,)"
              R"("unitPriceMinor":"250","unitCostBaseMinor":"150"}],)"
              R"("returnedAt":"2024-01-02T03:04:05.678Z"})");
}

} // namespace
