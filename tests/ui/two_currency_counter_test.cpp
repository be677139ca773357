// A store that takes its base currency and a second one: what the receipts print, what a return
// hands back, and what the drawer should hold, through the register, returns and shift screens
// with receipts printed to a loopback network printer.

#include "canned_http_server.h"
#include "data/row_writer.h"
#include "database_reads.h"
#include "loopback_printer.h"
#include "reconciliation_lines.h"
#include "screen_driver.h"
#include "screens/register/pos_screen_controller.h"
#include "screens/returns_controller.h"
#include "screens/shift_drawer_controller.h"
#include "scripted_dialog_host.h"
#include "services/receipt_formatter.h"
#include "terminal_fixture.h"

namespace {

using namespace Qt::StringLiterals;

// Builds the answer that the scripted payment dialog gives. Amounts are in minor units of the
// given currency, so 405 in USD is 4.05. Without a tendered amount the payment is exact, and the
// receipt shows no TENDERED or CHANGE line.
SplitPaymentResult paid(
    QString currency, QList<PaymentLine> lines, std::optional<qint64> tendered = std::nullopt)
{
    return {.currencyCode = std::move(currency),
        .payments = std::move(lines),
        .tenderedMinor = tendered};
}

// The lines from TOTAL down to the empty line before the thank-you, without their padding.
QStringList moneyBlock(const QByteArray &stream)
{
    // Empty lines before TOTAL are passed over and the first one after it ends the block. A stream
    // with no TOTAL line gives an empty list.
    QStringList block;
    bool inBlock = false;
    for (const QString &line : QString::fromUtf8(stream).split(u'\n')) {
        inBlock = inBlock || line.startsWith(u"TOTAL"_s);
        if (inBlock && line.isEmpty())
            break;
        // simplified() also shrinks the run of spaces between label and amount to one, so expected
        // lines can be written as "TOTAL 4.05 USD" whatever the paper width.
        if (inBlock)
            block.append(line.simplified());
    }
    return block;
}

class TwoCurrencyCounterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // This comes before the settings below, which turn printing on again and point it at the
        // loopback printer. The port is read from the printer because it is only known at run
        // time.
        terminal.startWithPrintingOff();
        PosTerminalSettings settings = terminal.state.settingsStore().settings();
        settings.printerType = ReceiptPrinterType::networkEscPos;
        settings.networkHost = u"127.0.0.1"_s;
        settings.networkPort = printer.port();
        settings.openCashDrawer = false; // only receipts reach the printer here
        settings.autoPrintReceipts = true;
        terminal.state.settingsStore().update(settings);

        addEmployee(terminal.database, "amy", "CASHIER", "1234");
        await(terminal.database.run([](SQLite::Database &db) {
            insertRow(
                db, PartialCurrency{.code = u"USD"_s, .name = u"US dollar"_s, .isBase = true});
            // The rate is a whole number in millionths: 13500000 is 13.50 ZWG for 1 USD, as the
            // receipts print it.
            insertRow(db,
                PartialCurrency{.code = u"ZWG"_s,
                    .name = u"Zimbabwe Gold"_s,
                    .isBase = false,
                    .rateToBase = u"13500000"_s});
            // Only the first entry names std::tuple; the braces after it take that type. Prices
            // are in minor units, so one of each product costs 275 + 130 = 405, the USD 4.05 used
            // throughout the tests.
            for (const auto &[id, sku, description, price] :
                {std::tuple{"p1", "PB-400", "Peanut butter 400g", 275},
                    {"p2", "BR-700", "Bread 700g", 130}}) {
                insertRow(db,
                    PartialProduct{.id = QString::fromUtf8(id),
                        .sku = QString::fromUtf8(sku),
                        .description = QString::fromUtf8(description),
                        .priceMinor = price,
                        .costBaseMinor = price / 2});
                insertRow(db,
                    PartialInventoryStock{
                        .productId = QString::fromUtf8(id), .branchId = u"b1"_s, .quantity = 50});
            }
        }));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // logged-in cashier or a loaded register.
        ASSERT_TRUE(await(terminal.state.loginWithPin(u"amy"_s, u"1234"_s)));
        // The three screens share one notice queue and one dialog host, so a test finds their
        // messages and questions in one place, in the order they came.
        for (ScreenController *screen : std::initializer_list<ScreenController *>{
                 &registerScreen, &returnsScreen, &shiftScreen}) {
            screen->setNotices(&notices);
            screen->setDialogs(&dialogs);
        }
        registerScreen.start();
        // start() does not hand back anything to await, so the wait is on the loaded flag. Selling
        // before that would work on a register that is not ready.
        ASSERT_TRUE(waitUntil([this] { return registerScreen.loaded(); }));
    }

    // Sells one peanut butter and one bread (USD 4.05) and returns the sale's id and receipt.
    std::pair<QString, QByteArray> sell(SplitPaymentResult payment)
    {
        registerScreen.adjustQty(u"p1"_s, 1);
        registerScreen.adjustQty(u"p2"_s, 1);
        // The answer has to be in place before checkout, which asks for the payment while it runs.
        dialogs.payments = {std::move(payment)};
        await(registerScreen.checkoutNow());
        const QByteArray receipt = nextReceipt();
        // Sales of the same second share their time, so the new one is the one not seen yet.
        for (const Sale &sale : await(terminal.database.recentSales(100))) {
            // The set carries over from sale to sale within a test, so exactly the ids returned
            // earlier are skipped. This works as long as sales are made through sell().
            if (!m_sold.contains(sale.id)) {
                m_sold.insert(sale.id);
                return {sale.id, receipt};
            }
        }
        // Reached only if no unseen sale turned up. The test is marked as failed and gets an empty
        // id and receipt.
        ADD_FAILURE() << "no sale was recorded";
        return {};
    }

    // Returns the lines of `saleId` whose products are given (all units), approved.
    QByteArray giveBack(const QString &saleId, const QStringList &productIds)
    {
        await(returnsScreen.lookupNow(saleId));
        for (const QVariant &row : returnsScreen.lineRows()) {
            const QVariantMap line = row.toMap();
            // Lines start out with their returnable units selected, so the unwanted ones are
            // stepped down. The step of -100 is far more than the one unit sold and relies on the
            // count stopping at zero.
            if (!productIds.contains(productOf(line.value("lineId").toString())))
                returnsScreen.stepReturn(line.value("lineId").toString(), -100);
        }
        // One yes for the confirmation and one supervisor approval, set anew for this return. A
        // further question, such as the one about the drawer's cash, has no answer prepared here.
        dialogs.setAnswers({true});
        dialogs.approvals = {supervisor};
        await(returnsScreen.processReturnNow());
        return nextReceipt();
    }

    // Receipts are taken strictly in print order: the counter goes up by one and the last of that
    // many streams is returned. Each printed job must therefore be fetched once, or later calls
    // return the wrong paper. If the stream is not there, value() gives an empty array instead of
    // failing.
    QByteArray nextReceipt()
    {
        const QList<QByteArray> streams = printer.streams(++m_printed);
        return streams.value(m_printed - 1);
    }

    // The return screen's rows are handled by sale line id while the tests name products, so the
    // product is looked up in the database.
    QString productOf(const QString &lineId)
    {
        return await(terminal.database.run([lineId](SQLite::Database &db) {
            SQLite::Statement st(db, "SELECT product_id FROM sale_lines WHERE id = ?");
            st.bind(1, lineId.toStdString());
            st.executeStep();
            return QString::fromStdString(st.getColumn(0).getString());
        }));
    }

    // Reads the events still waiting in the outbox, which works because the server below answers
    // 503 and so acknowledges none of them.
    QList<Json> returnPayloads()
    {
        QList<Json> payloads;
        for (const OutboxEvent &event : await(pendingOutbox(terminal.database))) {
            if (event.type == u"SALE_RETURNED")
                payloads.append(Json::parse(toStd(event.payloadJson)));
        }
        return payloads;
    }

    // Declaration order matters here too: the terminal needs the server's address and the three
    // screens need the terminal's state, so they are built after it and destroyed before it.
    CannedHttpServer server{{.status = 503, .body = "{}"}};
    UiTerminal terminal{server.url(u"/api"_s), enrolledCredentials()};
    LoopbackPrinter printer;
    NoticeQueue notices;
    ScriptedDialogHost dialogs;
    Employee supervisor{.id = u"sup"_s, .fullName = u"Farai Ncube"_s, .role = u"SUPERVISOR"_s};
    PosScreenController registerScreen{terminal.state};
    ReturnsController returnsScreen{terminal.state};
    ShiftDrawerController shiftScreen{terminal.state};

private:
    // Test state kept between calls: how many printed streams were fetched, and which sale ids
    // sell() has already returned.
    qsizetype m_printed = 0;
    QSet<QString> m_sold;
};

TEST_F(TwoCurrencyCounterTest, ASaleReceiptPrintsItsLinesInTheBaseCurrencyAndWhatWasPaid)
{
    using enum PaymentMethod;
    // In ZWG the total is 405 x 13.5 = 5467.5, rounded up to 5468, so 60.00 tendered gives 5.32
    // change. In a split, change is worked out on the cash part alone: 5.00 tendered for 2.00 cash
    // gives 3.00 back, and the card part is left as it is.
    const struct {
        const char *name;
        SplitPaymentResult payment;
        QStringList block;
    } cases[] = {
        {"base currency with change", paid(u"USD"_s, {{cash, 405}}, 1000),
            {u"TOTAL 4.05 USD"_s, u"CASH 4.05 USD"_s, u"TENDERED 10.00 USD"_s,
                u"CHANGE 5.95 USD"_s}},
        {"alternate currency with change", paid(u"ZWG"_s, {{cash, 5468}}, 6000),
            {u"TOTAL 4.05 USD"_s, u"CASH 54.68 ZWG"_s, u"Rate 1 USD = 13.50 ZWG"_s,
                u"TENDERED 60.00 ZWG"_s, u"CHANGE 5.32 ZWG"_s}},
        {"split in the alternate currency", paid(u"ZWG"_s, {{cash, 3000}, {card, 2468}}),
            {u"TOTAL 4.05 USD"_s, u"CASH 30.00 ZWG"_s, u"Rate 1 USD = 13.50 ZWG"_s,
                u"CARD 24.68 ZWG"_s, u"Rate 1 USD = 13.50 ZWG"_s}},
        {"split with change on its cash part", paid(u"USD"_s, {{cash, 200}, {card, 205}}, 500),
            {u"TOTAL 4.05 USD"_s, u"CASH 2.00 USD"_s, u"TENDERED 5.00 USD"_s, u"CHANGE 3.00 USD"_s,
                u"CARD 2.05 USD"_s}},
        {"card, exact", paid(u"USD"_s, {{card, 405}}), {u"TOTAL 4.05 USD"_s, u"CARD 4.05 USD"_s}},
    };
    for (const auto &c : cases) {
        const QByteArray receipt = sell(c.payment).second;
        EXPECT_EQ(moneyBlock(receipt), c.block) << c.name;
        EXPECT_TRUE(receipt.contains("1x Peanut butter 400g")) << c.name;
        // The item price stays in USD even in the cases paid in ZWG. The line break in the text
        // makes sure the amount ends its line.
        EXPECT_TRUE(receipt.contains("2.75 USD\n")) << c.name;
    }
}

TEST_F(TwoCurrencyCounterTest, AnAlternateCurrencySaleIsRefundedInItsCurrencyAtItsRate)
{
    // The customer tendered 60.00 and got change, so the refund must start from the 54.68 kept and
    // not from the 60.00.
    const QString saleId = sell(paid(u"ZWG"_s, {{PaymentMethod::cash, 5468}}, 6000)).first;
    await(returnsScreen.lookupNow(saleId));
    EXPECT_EQ(returnsScreen.saleView().value("total").toString(), u"ZWG 54.68"_s);
    EXPECT_EQ(
        returnsScreen.saleView().value("summary").toString(), u"2 items · Refund ZWG 54.68"_s);
    // Drops the notices of the sale so that the check below sees only the one from the return.
    takeNotices(notices);

    // The bread first: 1.30 USD at 13.5 is ZWG 17.55.
    const QByteArray partial = giveBack(saleId, {u"p2"_s});
    EXPECT_EQ(dialogs.asked.last().body, u"Return 1 line(s) for ZWG 17.55?"_s);
    EXPECT_EQ(moneyBlock(partial),
        QStringList(
            {u"TOTAL 1.30 USD"_s, u"REFUND CASH 17.55 ZWG"_s, u"Rate 1 USD = 13.50 ZWG"_s}));
    EXPECT_EQ(takeNotices(notices),
        QStringList{
            u"Return recorded: hand back ZWG 17.55. Stock restored and refund queued for sync."_s});
    // What is left to refund is 54.68 - 17.55 = 37.13, so the two returns together hand back
    // exactly what was paid, with no cent lost to rounding.
    EXPECT_EQ(
        returnsScreen.saleView().value("summary").toString(), u"2 items · Refund ZWG 37.13"_s);

    const QByteArray full = giveBack(saleId, {u"p1"_s});
    EXPECT_EQ(moneyBlock(full),
        QStringList(
            {u"TOTAL 2.75 USD"_s, u"REFUND CASH 37.13 ZWG"_s, u"Rate 1 USD = 13.50 ZWG"_s}));

    // The back office is told in base units at a rate of 1, as it always has been.
    const QList<Json> payloads = returnPayloads();
    // Stops here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(payloads.size(), 2);
    EXPECT_EQ(payloads[0]["totalMinor"], "130");
    // Comparing the dumped text also fixes the key order and the fact that amounts and rate are
    // sent as strings.
    EXPECT_EQ(payloads[0]["refundPayments"].dump(),
        R"([{"method":"CASH","currencyCode":"ZWG","amountMinor":"130","amountBaseMinor":"130","exchangeRate":"1000000"}])");
    EXPECT_EQ(payloads[1]["refundPayments"][0]["amountMinor"], "275");
    // This return covers one line only, but it completes the sale, and its payload has no
    // isPartial field.
    EXPECT_FALSE(payloads[1].contains("isPartial"));
}

// A sale taken in ZWG cash before this till opened: its drawer holds no ZWG to hand back.
TEST_F(TwoCurrencyCounterTest, ACashRefundBeyondTheDrawerAsksFirst)
{
    const QString saleId = sell(paid(u"ZWG"_s, {{PaymentMethod::cash, 5468}})).first;
    await(shiftScreen.load());
    shiftScreen.setFloatText(u"50"_s);
    await(shiftScreen.openTillNow());
    // Only the cash part goes into the drawer: 28.35 of the 54.68, the remaining 26.33 being paid
    // by card. That is less than the refund of 54.68 asked for below.
    sell(paid(u"ZWG"_s, {{PaymentMethod::cash, 2835}, {PaymentMethod::card, 2633}}));
    await(returnsScreen.lookupNow(saleId));
    takeNotices(notices);

    dialogs.setAnswers({true, false}); // the return, then not beyond the drawer
    dialogs.approvals = {supervisor};
    await(returnsScreen.processReturnNow());
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked.last().body,
        u"The drawer should hold only ZWG 28.35. Refund ZWG 54.68 anyway?"_s);
    // The drawer question comes before the supervisor's approval, so a no ends the return without
    // bothering a supervisor, and no refund event is queued.
    EXPECT_EQ(dialogs.approvalsAsked, 0);
    EXPECT_TRUE(returnPayloads().isEmpty());

    // Within what the drawer holds, nothing more is asked.
    giveBack(saleId, {u"p2"_s});
    // The bread is ZWG 17.55, within the 28.35 held, so the count rises from 2 to 3 for the
    // return's own confirmation alone.
    EXPECT_EQ(dialogs.asked.size(), 3);
    EXPECT_EQ(returnPayloads().size(), 1);
}

TEST_F(TwoCurrencyCounterTest, TheDrawerCountsEachCurrencyApartAndDeductsWhatLeftIt)
{
    await(shiftScreen.load());
    shiftScreen.setFloatText(u"50"_s);
    await(shiftScreen.openTillNow());
    ASSERT_TRUE(terminal.state.drawerSession());

    // The four sales differ on purpose: this one adds 4.05 to the drawer and not the 5.00
    // tendered, the next is exact USD cash, the third goes to the ZWG side, and the card sale must
    // leave the drawer's figures alone.
    sell(paid(u"USD"_s, {{PaymentMethod::cash, 405}}, 500));
    const QString usdCash = sell(paid(u"USD"_s, {{PaymentMethod::cash, 405}})).first;
    const QString zwgCash = sell(paid(u"ZWG"_s, {{PaymentMethod::cash, 5468}}, 6000)).first;
    sell(paid(u"USD"_s, {{PaymentMethod::card, 405}}));
    giveBack(usdCash, {u"p2"_s}); // USD 1.30 in cash leaves the drawer
    giveBack(zwgCash, {u"p1"_s}); // ZWG 37.13 too
    // Loads again so that the screen takes in the sales and returns made since the till was
    // opened.
    await(shiftScreen.load());

    EXPECT_EQ(shiftScreen.statusTitle(), u"Count the drawer to close"_s);
    EXPECT_EQ(shiftScreen.statusTone(), u"muted"_s);
    // USD: 50.00 + 2 x 4.05 - 1.30 = 56.80. ZWG: 54.68 - 37.13 = 17.55, with no float line because
    // the opening float is in the base currency.
    EXPECT_EQ(reconciliationLines(shiftScreen),
        QStringList({u"Opening float: USD 50.00"_s, u"Cash sales: + USD 8.10"_s,
            u"Cash refunds: - USD 1.30"_s, u"Expected in drawer: USD 56.80"_s,
            u"Counted cash: Not counted yet"_s, u"ZWG cash sales: + ZWG 54.68"_s,
            u"ZWG cash refunds: - ZWG 37.13"_s, u"ZWG expected in drawer: ZWG 17.55"_s,
            u"ZWG counted cash: Not counted yet"_s}));

    shiftScreen.setCountedText(u"56.80"_s);
    // The title already says balanced while the ZWG is still uncounted, so at this point it speaks
    // for the base currency only.
    EXPECT_EQ(shiftScreen.statusTitle(), u"Drawer balanced"_s);
    EXPECT_EQ(shiftScreen.statusTone(), u"good"_s);
    ASSERT_EQ(shiftScreen.otherCounts().size(), 1);
    EXPECT_EQ(shiftScreen.otherCounts().first().toMap().value("currency"), u"ZWG"_s);
    shiftScreen.setOtherCountedText(u"ZWG"_s, u"17.00"_s);
    // The ZWG expected line is at index 8 now and was at 7 in the list above, because entering the
    // USD count added a line before it. The variance is counted less expected: 17.00 - 17.55 =
    // -0.55.
    EXPECT_EQ(reconciliationLines(shiftScreen).mid(8),
        QStringList({u"ZWG expected in drawer: ZWG 17.55"_s, u"ZWG counted cash: ZWG 17.00"_s,
            u"ZWG variance: ZWG -0.55"_s}));

    // The two returns above already used approvals, so the check after closing compares with this
    // number and not with zero.
    const int approvalsBefore = dialogs.approvalsAsked;
    dialogs.setAnswers({true});
    await(shiftScreen.closeShiftNow());
    EXPECT_EQ(dialogs.asked.last().body,
        u"Counted USD 56.80 against USD 56.80 expected: Drawer balanced.\n"
        "Counted ZWG 17.00 against ZWG 17.55 expected: Short by ZWG 0.55."_s);
    EXPECT_EQ(dialogs.approvalsAsked, approvalsBefore); // within the threshold: no supervisor
    EXPECT_FALSE(terminal.state.drawerSession());
    // On paper the report is its own lines: no item lines, no sale id, no TOTAL under the float.
    const QByteArray zReport = nextReceipt();
    // Each figure checked by hand: 4 sales of USD 4.05 less refunds of USD 1.30 and ZWG 37.13
    // (USD 2.75) is USD 12.15 net; ZWG 54.68 taken less 37.13 handed back leaves ZWG 17.55.
    const auto row = [](std::string label, std::string value) {
        return label + std::string(42 - label.size() - value.size(), ' ') + value + '\n';
    };
    for (const std::string &expected :
        {row("Cash sales", "8.10 USD"), row("Cash refunds", "1.30 USD"),
            row("Expected cash", "56.80 USD"), row("ZWG cash taken", "54.68 ZWG"),
            row("ZWG cash refunds", "37.13 ZWG"), row("ZWG expected cash", "17.55 ZWG"),
            row("ZWG counted cash", "17.00 ZWG"), row("ZWG variance", "-0.55 ZWG"),
            row("Returns", "2"), row("Net takings", "12.15 USD")})
        EXPECT_TRUE(zReport.contains(expected)) << expected << zReport.toStdString();
    // The search is case sensitive, so these match only the marks of a sale receipt and not report
    // labels such as "Cash sales".
    for (const char *absent : {"1x ", "Sale ", "TOTAL"})
        EXPECT_FALSE(zReport.contains(absent)) << absent << "\n" << zReport.toStdString();
    for (const OutboxEvent &event : await(pendingOutbox(terminal.database))) {
        if (event.type != u"CASH_DRAWER_CLOSED")
            continue;
        const Json closed = Json::parse(toStd(event.payloadJson));
        // The event's figures are those of the base currency, in minor units sent as strings:
        // 56.80 expected and no variance, although the ZWG count was 0.55 short.
        EXPECT_EQ(closed["expectedCashMinor"], "5680");
        EXPECT_EQ(closed["varianceMinor"], "0");
    }
}

} // namespace
