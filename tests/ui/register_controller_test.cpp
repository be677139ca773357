// The register's logic: the cart within stock, search and scanning, currencies, tax, checkout
// with its notices and failures, holding, and taking over a recalled cart.

#include "canned_http_server.h"
#include "data/row_writer.h"
#include "database_reads.h"
#include "domain/sale_completion.h"
#include "fake_screen_list.h"
#include "full_disk_vfs.h"
#include "screen_driver.h"
#include "screens/register/pos_screen_controller.h"
#include "screens/returns_controller.h"
#include "scripted_dialog_host.h"
#include "services/receipt_printer.h"
#include "terminal_fixture.h"

#include <QDirIterator>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Before any test's database opens: every connection of this process can then be made full.
[[maybe_unused]] const bool kFullDiskInstalled = (FullDiskVfs::install(), true);

SplitPaymentResult paidWith(QString currency, QList<PaymentLine> lines)
{
    return {.currencyCode = std::move(currency), .payments = std::move(lines)};
}

class RegisterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        terminal.startWithPrintingOff();
        await(terminal.database.run([hash = bcryptHash("1234")](SQLite::Database &db) {
            insertRow(db,
                PartialEmployee{.id = QStringLiteral("amy"),
                    .fullName = QStringLiteral("Amy Moyo"),
                    .role = QStringLiteral("CASHIER"),
                    .pinHash = hash});
        }));
        addProduct("p1", "ABC-1", "Copper wire", 500, 3);
        addProduct("p2", "XABCY", "Widget", 1150, 6);
        addProduct("p3", "ZZZ-9", "Abc cable", 250, 5);
        addProduct("p4", "PN-ONLY", "Bolt", 100, 0, QStringLiteral("abc-777"));
        ASSERT_TRUE(
            await(terminal.state.loginWithPin(QStringLiteral("amy"), QStringLiteral("1234"))));
        // The sign-in's drain has ended, so each sale's own follow-up drain sends it.
        ASSERT_TRUE(waitUntil([&] { return !terminal.syncWorker.running(); }));
        screen.setNotices(&notices);
        screen.setDialogs(&dialogs);
    }

    void addProduct(const char *id, const char *sku, const char *description, qint64 price,
        qint64 stock, std::optional<QString> partNumber = std::nullopt)
    {
        await(terminal.database.run([=](SQLite::Database &db) {
            insertRow(db,
                PartialProduct{.id = QString::fromUtf8(id),
                    .sku = QString::fromUtf8(sku),
                    .manufacturerPartNumber = partNumber,
                    .description = QString::fromUtf8(description),
                    .priceMinor = price,
                    .costBaseMinor = price / 2});
            insertRow(db,
                PartialInventoryStock{.productId = QString::fromUtf8(id),
                    .branchId = QStringLiteral("b1"),
                    .quantity = stock});
        }));
    }

    // Products PREFIX-000, PREFIX-001, … (as many digits as the last one needs), 10 in stock.
    void addNumbered(const char *prefix, int count, const char *description)
    {
        await(terminal.database.transaction([=](SQLite::Database &db) {
            const int digits = int(QString::number(count - 1).size());
            for (int i = 0; i < count; ++i) {
                const QString sku = QStringLiteral("%1-%2")
                                        .arg(QString::fromUtf8(prefix))
                                        .arg(i, digits, 10, QLatin1Char('0'));
                insertRow(db,
                    PartialProduct{.id = sku,
                        .sku = sku,
                        .description = QString::fromUtf8(description),
                        .priceMinor = 100,
                        .costBaseMinor = 50});
                insertRow(db,
                    PartialInventoryStock{
                        .productId = sku, .branchId = QStringLiteral("b1"), .quantity = 10});
            }
        }));
    }

    void addCurrency(const char *code, bool isBase, const char *rate)
    {
        await(terminal.database.run([=](SQLite::Database &db) {
            insertRow(db,
                PartialCurrency{.code = QString::fromUtf8(code),
                    .name = QString::fromUtf8(code),
                    .isBase = isBase,
                    .rateToBase = QString::fromUtf8(rate)});
        }));
    }

    void usePrinter(ReceiptPrinterType type, bool autoPrint = true)
    {
        PosTerminalSettings settings = terminal.state.settingsStore().settings();
        settings.printerType = type;
        settings.autoPrintReceipts = autoPrint;
        terminal.state.settingsStore().update(settings);
    }

    void open()
    {
        screen.start();
        ASSERT_TRUE(waitUntil([this] { return screen.loaded(); }));
        settleProducts();
    }

    // Waits until the rows of the current search are read and counted.
    void settleProducts()
    {
        ASSERT_TRUE(waitUntil(
            [this] { return screen.products()->current() && screen.products()->idle(); }));
    }

    void search(const char *text)
    {
        screen.setSearchText(QString::fromUtf8(text));
        settleProducts();
    }

    void setStock(const char *productId, qint64 quantity)
    {
        await(terminal.database.run([=](SQLite::Database &db) {
            SQLite::Statement update(
                db, "UPDATE inventory_stock SET quantity = ? WHERE product_id = ?");
            update.bind(1, static_cast<std::int64_t>(quantity));
            update.bind(2, productId);
            update.exec();
        }));
    }

    QString stockTextOf(const char *sku)
    {
        RegisterProductModel &products = *screen.products();
        for (int row = 0; row < products.rowCount(); ++row) {
            const QModelIndex at = products.index(row);
            if (at.data(RegisterProductModel::SkuRole).toString() == QString::fromUtf8(sku))
                return at.data(RegisterProductModel::StockTextRole).toString();
        }
        return {};
    }

    QStringList shownSkus()
    {
        QStringList skus;
        RegisterProductModel &products = *screen.products();
        for (int row = 0; row < products.rowCount(); ++row)
            skus.append(products.index(row).data(RegisterProductModel::SkuRole).toString());
        return skus;
    }

    QList<Sale> sales() { return await(terminal.database.recentSales(10)); }

    CannedHttpServer server{{.status = 503, .body = "{}"}};
    UiTerminal terminal{server.url(QStringLiteral("/api")), enrolledCredentials()};
    NoticeQueue notices;
    ScriptedDialogHost dialogs;
    PosScreenController screen{terminal.state};
};

TEST_F(RegisterTest, AddsWithinStockAndListsSoldOutProductsLast)
{
    open();
    EXPECT_EQ(shownSkus(), QStringList({"ABC-1", "XABCY", "ZZZ-9", "PN-ONLY"}));
    EXPECT_EQ(screen.resultCaption(), QStringLiteral("Fast-moving catalog · 4 products"));

    for (int i = 0; i < 4; ++i)
        screen.adjustQty(QStringLiteral("p1"), 1);
    EXPECT_EQ(screen.cart()->quantityOf(QStringLiteral("p1")), 3);
    EXPECT_EQ(takeNotices(notices), QStringList({"ABC-1 only has 3 in stock."}));

    screen.addProduct(QStringLiteral("p4")); // sold out: a tap does nothing
    EXPECT_EQ(screen.cart()->quantityOf(QStringLiteral("p4")), 0);
    EXPECT_TRUE(takeNotices(notices).isEmpty());
    screen.addProduct(QStringLiteral("p1")); // all of it in the cart: says so, as "+" does
    EXPECT_EQ(takeNotices(notices), QStringList({"ABC-1 only has 3 in stock."}));

    screen.addProduct(QStringLiteral("p2"));
    EXPECT_EQ(screen.totalText(), QStringLiteral("USD 26.50"));
    EXPECT_EQ(screen.cartSummary(), QStringLiteral("4 items · 2 lines"));

    // A line keeps its place while it changes; one removed and added again goes last.
    screen.adjustQty(QStringLiteral("p1"), -1);
    screen.adjustQty(QStringLiteral("p3"), 1);
    for (int i = 0; i < 2; ++i)
        screen.adjustQty(QStringLiteral("p1"), -1);
    screen.adjustQty(QStringLiteral("p1"), 1);
    QStringList order;
    for (const RegisterCartModel::Entry &entry : screen.cart()->entries())
        order.append(entry.productId);
    EXPECT_EQ(order, QStringList({"p2", "p3", "p1"}));
    EXPECT_EQ(screen.cartSummary(), QStringLiteral("3 items · 3 lines"));
}

// A total is refused as it is built, before it no longer fits in the base or the alternate
// currency: nothing is ever printed or recorded wrapped.
TEST_F(RegisterTest, ACartWhoseTotalWouldNotFitIsRefused)
{
    addProduct("big", "BIG-1", "Generator", 3'000'000'000'000'000'000, 9999);
    addCurrency("USD", true, "1000000");
    addCurrency("ZIG", false, "1500000"); // 1.5 per USD
    open();
    for (int i = 0; i < 3; ++i)
        screen.adjustQty(QStringLiteral("big"), 1);
    // A third fits in USD (9e18) but not in ZIG (1.35e19).
    EXPECT_EQ(screen.cart()->quantityOf(QStringLiteral("big")), 2);
    EXPECT_EQ(screen.totalText(), QStringLiteral("USD 60000000000000000.00"));
    EXPECT_EQ(takeNotices(notices),
        QStringList({"The cart's total would be too large to record. Sell these items in separate "
                     "sales."}));
}

TEST_F(RegisterTest, StockBadgeTexts)
{
    const std::tuple<qint64, const char *, const char *> cases[] = {
        {-1, "Out of stock", "out"},
        {0, "Out of stock", "out"},
        {1, "Low stock · 1 left", "low"},
        {5, "Low stock · 5 left", "low"},
        {6, "6 in stock", "normal"},
    };
    for (const auto &[stock, text, tone] : cases) {
        EXPECT_EQ(RegisterProductModel::stockText(stock), QString::fromUtf8(text)) << stock;
        EXPECT_EQ(RegisterProductModel::stockTone(stock), QString::fromUtf8(tone)) << stock;
    }
}

TEST_F(RegisterTest, SearchMatchesSkuOrDescriptionButNotThePartNumber)
{
    open();
    search("abc");
    EXPECT_EQ(shownSkus(), QStringList({"ABC-1", "XABCY", "ZZZ-9"}));
    EXPECT_EQ(screen.resultCaption(), QStringLiteral("3 results for “abc”"));

    search("widget");
    EXPECT_EQ(screen.resultCaption(), QStringLiteral("1 result for “widget”"));

    search(" widget"); // not trimmed
    EXPECT_EQ(screen.shownCount(), 0);
    EXPECT_EQ(screen.emptyTitle(), QStringLiteral("No matching products"));
    EXPECT_EQ(screen.emptySubtitle(), QStringLiteral("Try a different SKU or description."));
}

TEST_F(RegisterTest, EnterAddsAScannedSkuOrSaysItIsUnknownAndClearsTheField)
{
    addProduct("p5", "DUP", "First", 100, 9);
    addProduct("p6", "dup", "Second", 100, 9);
    open();
    screen.setSearchText(QStringLiteral("  xabcy "));
    await(screen.submitSearchNow());
    EXPECT_EQ(screen.cart()->quantityOf(QStringLiteral("p2")), 1);
    EXPECT_EQ(screen.searchText(), QString());

    // A code two products share stays for a tap; a code nobody has says so and clears.
    screen.setSearchText(QStringLiteral("dup"));
    await(screen.submitSearchNow());
    EXPECT_EQ(screen.searchText(), QStringLiteral("dup"));
    screen.setSearchText(QStringLiteral("XYZ-999 "));
    await(screen.submitSearchNow());
    EXPECT_EQ(screen.searchText(), QString());
    EXPECT_EQ(screen.cartUnits(), 1);
    EXPECT_EQ(takeNotices(notices), QStringList({"No product with code XYZ-999"}));
}

// A large catalog is read a page at a time as the view asks for more, and counted apart.
TEST_F(RegisterTest, ProductsArePagedAsTheViewScrolls)
{
    addNumbered("BULK", 250, "Bulk item");
    open();
    RegisterProductModel &products = *screen.products();
    EXPECT_EQ(products.rowCount(), RegisterProductModel::kPageSize);
    EXPECT_EQ(screen.resultCaption(), QStringLiteral("Fast-moving catalog · 254 products"));
    QList<int> pages{products.rowCount()};
    while (products.canFetchMore({})) {
        products.fetchMore({});
        settleProducts();
        pages.append(products.rowCount());
    }
    EXPECT_EQ(pages, QList<int>({120, 240, 254}));
    // In stock first, each group in catalog order, across the pages.
    const QStringList skus = shownSkus();
    EXPECT_EQ(skus.mid(0, 4), QStringList({"ABC-1", "XABCY", "ZZZ-9", "BULK-000"}));
    EXPECT_EQ(skus.last(), QStringLiteral("PN-ONLY"));

    search("bulk-1");
    EXPECT_EQ(screen.resultCaption(), QStringLiteral("100 results for “bulk-1”"));
    search("BULK");
    EXPECT_EQ(products.rowCount(), RegisterProductModel::kPageSize);
    EXPECT_EQ(screen.resultCaption(), QStringLiteral("250 results for “BULK”"));
}

// A common text stops being counted past a thousand matches; a text matching that many exactly
// is counted, and reading every page counts the rest.
TEST_F(RegisterTest, ASearchIsCountedUpToAThousandMatches)
{
    addNumbered("ROPE", 1001, "Rope");
    open();
    search("rope-0");
    EXPECT_EQ(screen.resultCaption(), QStringLiteral("1000 results for “rope-0”"));
    search("rope");
    EXPECT_EQ(screen.resultCaption(), QStringLiteral("1000+ results for “rope”"));
    RegisterProductModel &products = *screen.products();
    while (products.canFetchMore({})) {
        products.fetchMore({});
        settleProducts();
    }
    EXPECT_EQ(screen.resultCaption(), QStringLiteral("1001 results for “rope”"));
}

// A sale reads again only the products it sold; the rows stay where they are unless a product
// sold out, which moves it behind the products in stock.
TEST_F(RegisterTest, ASaleRereadsOnlyTheProductsItSold)
{
    open();
    QSignalSpy resets(screen.products(), &QAbstractItemModel::modelReset);
    setStock("p3", 1); // changed behind the register: not read again by the sale of p2
    screen.adjustQty(QStringLiteral("p2"), 1);
    dialogs.payments = {paidWith("USD", {{PaymentMethod::cash, 1150}})};
    await(screen.checkoutNow());
    EXPECT_EQ(stockTextOf("XABCY"), QStringLiteral("Low stock · 5 left"));
    EXPECT_EQ(stockTextOf("ZZZ-9"), QStringLiteral("Low stock · 5 left"));
    EXPECT_EQ(resets.size(), 0);

    for (int i = 0; i < 3; ++i)
        screen.addProduct(QStringLiteral("p1"));
    dialogs.payments = {paidWith("USD", {{PaymentMethod::cash, 1500}})};
    await(screen.checkoutNow());
    settleProducts();
    EXPECT_EQ(shownSkus(), QStringList({"XABCY", "ZZZ-9", "ABC-1", "PN-ONLY"}));
    EXPECT_EQ(stockTextOf("ABC-1"), QStringLiteral("Out of stock"));
}

// A sale the disk has no room for: the cashier reads why, the cart stays, and once space is
// freed the same cart sells.
TEST_F(RegisterTest, AFullDiskKeepsTheCartForWhenSpaceIsFreed)
{
    open();
    screen.adjustQty(QStringLiteral("p2"), 1);
    dialogs.payments = {paidWith("USD", {{PaymentMethod::cash, 1150}})};
    FullDiskVfs::setFull(true);
    screen.checkout();
    const QStringList shown = takeNotices(notices, 1);
    FullDiskVfs::setFull(false);
    EXPECT_EQ(shown,
        QStringList{"The terminal's disk is full. Free some space, then try again. Nothing was "
                    "recorded."});
    EXPECT_EQ(screen.cart()->lines().size(), 1);
    EXPECT_TRUE(sales().isEmpty());

    dialogs.payments = {paidWith("USD", {{PaymentMethod::cash, 1150}})};
    await(screen.checkoutNow());
    EXPECT_TRUE(screen.cart()->isEmpty());
    EXPECT_EQ(sales().size(), 1);
}

// The customer display follows the session's cart and the register's payment, then thanks the
// customer and shows the store again; a cancelled payment leaves the cart on it, and the next
// customer's first item ends the thanks at once.
TEST_F(RegisterTest, TheCustomerDisplayFollowsTheCartAndThePayment)
{
    using namespace std::chrono_literals;
    FakeScreenList screens({QStringLiteral("DP-1"), QStringLiteral("HDMI-1")});
    CustomerDisplayController display(terminal.state, screens, 50ms, 50ms);
    display.setCart(screen.cart());
    screen.setProperty("customerDisplay", QVariant::fromValue(&display));
    open();
    EXPECT_EQ(display.phase(), QStringLiteral("idle"));

    screen.addProduct(QStringLiteral("p1"));
    screen.addProduct(QStringLiteral("p2"));
    EXPECT_EQ(display.phase(), QStringLiteral("sale"));
    EXPECT_EQ(display.totalText(), QStringLiteral("USD 16.50"));
    await(screen.checkoutNow()); // the payment dialog cancelled
    EXPECT_EQ(display.phase(), QStringLiteral("sale"));

    dialogs.payments = {SplitPaymentResult{.currencyCode = QStringLiteral("USD"),
        .payments = {{PaymentMethod::cash, 1650}},
        .tenderedMinor = 2000}};
    await(screen.checkoutNow());
    ASSERT_TRUE(screen.cart()->isEmpty());
    EXPECT_EQ(display.phase(), QStringLiteral("paid"));
    EXPECT_EQ(display.dueText(), QStringLiteral("USD 16.50"));
    EXPECT_EQ(display.changeText(), QStringLiteral("USD 3.50"));
    EXPECT_TRUE(waitUntil([&] { return display.phase() == QStringLiteral("thanks"); }));
    EXPECT_TRUE(waitUntil([&] { return display.phase() == QStringLiteral("idle"); }));

    // Card: nothing to hand back. The next customer's item replaces the thanks.
    screen.addProduct(QStringLiteral("p2"));
    dialogs.payments = {paidWith("USD", {{PaymentMethod::card, 1150}})};
    await(screen.checkoutNow());
    EXPECT_EQ(display.changeText(), QStringLiteral("USD 0.00"));
    ASSERT_TRUE(waitUntil([&] { return display.phase() == QStringLiteral("thanks"); }));
    screen.addProduct(QStringLiteral("p3"));
    EXPECT_EQ(display.phase(), QStringLiteral("sale"));
    EXPECT_EQ(display.totalText(), QStringLiteral("USD 2.50"));
    QTest::qWait(150); // the thanks' timer no longer runs
    EXPECT_EQ(display.phase(), QStringLiteral("sale"));
}

TEST_F(RegisterTest, CurrenciesChooseTheBaseAndTheAlternate)
{
    const struct {
        QList<std::tuple<const char *, bool, const char *>> currencies;
        const char *base;
        std::optional<QString> alt;
    } cases[] = {
        {{}, "USD", std::nullopt},
        {{{"USD", true, "1000000"}, {"EUR", false, "920000"}, {"ZIG", false, "13500000"}}, "USD",
            "ZIG"},
        {{{"ZAR", true, "1000000"}, {"EUR", false, "920000"}}, "ZAR", "EUR"},
        {{{"USD", true, "1000000"}}, "USD", std::nullopt},
    };
    for (const auto &c : cases) {
        QList<Currency> currencies;
        for (const auto &[code, isBase, rate] : c.currencies) {
            currencies.append({.code = QString::fromUtf8(code),
                .name = QString::fromUtf8(code),
                .isBase = isBase,
                .rateToBase = QString::fromUtf8(rate)});
        }
        const RegisterCatalog catalog(currencies);
        EXPECT_EQ(catalog.baseCurrency(), QString::fromUtf8(c.base));
        const std::optional<Currency> alt = catalog.altCurrency();
        EXPECT_EQ(alt ? std::optional(alt->code) : std::nullopt, c.alt);
    }
}

TEST_F(RegisterTest, TaxIsContainedInTheTotal)
{
    EXPECT_EQ(PosScreenController::taxContained(1150, 15), 150);
    EXPECT_EQ(PosScreenController::taxContained(1000, 15), 130);
    EXPECT_EQ(PosScreenController::taxContained(0, 15), 0);
}

TEST_F(RegisterTest, CompletionNotices)
{
    const PaymentLine cash{PaymentMethod::cash, 500};
    const PaymentLine card{PaymentMethod::card, 500};
    const PaymentLine mobile{PaymentMethod::mobileMoney, 500};
    const std::tuple<SplitPaymentResult, bool, const char *> sales[] = {
        {paidWith("USD", {card}), true, "Sale complete (card) — receipt printed."},
        {paidWith("USD", {cash, card}), true, "Sale complete (cash + card) — receipt printed."},
        {paidWith("USD", {mobile}), true, "Sale complete (mobile money) — receipt printed."},
        {paidWith("ZIG", {cash, card, mobile}), false,
            "Sale complete (cash + card + mobile money)."},
    };
    for (const auto &[payment, printed, expected] : sales) {
        EXPECT_EQ(
            PosScreenController::completionNotice(payment, printed), QString::fromUtf8(expected));
    }

    // What the sync that follows adds, in a notice of its own; nothing when it adds nothing.
    const std::pair<SaleFollowUp, const char *> followUps[] = {
        {{.drain = {.synced = 1}}, "Synced to server."},
        {{.drain = {.pending = 2}}, "2 sale(s) waiting to sync — tap Sync."},
        {{.drain = {.message = QStringLiteral("Could not reach server")}},
            "Sync failed — tap Sync to retry."},
        {{.drain = {.pending = 1, .message = QStringLiteral("Sync already in progress")},
             .alreadySending = true},
            "1 sale(s) sending to the server…"},
        {{.drain = {.synced = 3}, .fiscalReprinted = true},
            "Synced to server. Fiscal receipt reprinted."},
        {{}, ""},
    };
    for (const auto &[followUp, expected] : followUps)
        EXPECT_EQ(followUpNotice(followUp), QString::fromUtf8(expected));

    // Automatic printing to a disabled printer prints nothing, and no notice claims it.
    const std::tuple<bool, ReceiptPrinterType, bool> printing[] = {
        {true, ReceiptPrinterType::networkEscPos, true},
        {true, ReceiptPrinterType::disabled, false},
        {false, ReceiptPrinterType::console, false},
    };
    for (const auto &[autoPrint, type, prints] : printing)
        EXPECT_EQ(printsReceipts({.autoPrintReceipts = autoPrint, .printerType = type}), prints);
}

TEST_F(RegisterTest, CheckoutRecordsTheSaleEmptiesTheCartAndReloadsTheStock)
{
    addCurrency("USD", true, "1000000");
    addCurrency("ZIG", false, "13500000");
    open();
    screen.adjustQty(QStringLiteral("p2"), 1);
    screen.adjustQty(QStringLiteral("p3"), 1);
    screen.adjustQty(QStringLiteral("p3"), 1);
    // 16.50 USD is 222.75 ZIG, paid part in cash and part by card.
    dialogs.payments
        = {paidWith("ZIG", {{PaymentMethod::cash, 20000}, {PaymentMethod::card, 2275}})};
    await(screen.checkoutNow());

    ASSERT_EQ(dialogs.paymentRequests.size(), 1);
    EXPECT_EQ(dialogs.paymentRequests.first(),
        (PaymentRequest{.dueMinor = 1650,
            .baseCurrency = QStringLiteral("USD"),
            .altCurrency = QStringLiteral("ZIG"),
            .altRateText = QStringLiteral("13500000")}));
    const QList<Sale> recorded = sales();
    ASSERT_EQ(recorded.size(), 1);
    const Sale &sale = recorded.first();
    EXPECT_EQ(sale.totalMinor, 1650);
    EXPECT_EQ(sale.taxMinor, 215);
    EXPECT_EQ(sale.currencyCode, QStringLiteral("ZIG"));
    EXPECT_EQ(sale.cashierId, QStringLiteral("amy"));
    EXPECT_EQ(sale.paymentsJson,
        QStringLiteral(
            R"([{"method":"CASH","amountMinor":20000},{"method":"CARD","amountMinor":2275}])"));
    // In base units the two payments add up to the total.
    const QList<OutboxEvent> events = await(pendingOutbox(terminal.database));
    ASSERT_EQ(events.size(), 1);
    const Json payments = Json::parse(toStd(events.first().payloadJson))["payments"];
    EXPECT_EQ(payments[0]["amountBaseMinor"], "1481");
    EXPECT_EQ(payments[1]["amountBaseMinor"], "169");
    EXPECT_TRUE(screen.cart()->isEmpty());
    EXPECT_EQ(screen.catalog().stockOf(QStringLiteral("p3")), 3);
    // The sale first; what the back office said follows on its own.
    EXPECT_EQ(takeNotices(notices, 2),
        QStringList({"Sale complete (cash + card).", "1 sale(s) waiting to sync — tap Sync."}));
}

// A sale completed while the previous sale's notice is still up takes its place, so a card sale
// is never announced as cash; what the sync says of each sale still follows.
TEST_F(RegisterTest, ANewSalesNoticeTakesThePlaceOfThePreviousSales)
{
    open();
    for (const PaymentMethod method : {PaymentMethod::cash, PaymentMethod::card}) {
        screen.adjustQty(QStringLiteral("p2"), 1);
        dialogs.payments = {paidWith("USD", {{method, 1150}})};
        await(screen.checkoutNow());
    }
    const QStringList shown = takeNotices(notices, 3);
    ASSERT_EQ(shown.size(), 3) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.first(), QStringLiteral("Sale complete (card)."));
    EXPECT_FALSE(shown.contains(QStringLiteral("Sale complete (cash).")));
}

// Cash handed over beyond a split's cash part is change: the sale records what each payment
// covered, keeps what was tendered for the receipt's copies, and tells the back office nothing
// new.
TEST_F(RegisterTest, ASplitWithChangeRecordsWhatEachPaymentCovered)
{
    open();
    screen.adjustQty(QStringLiteral("p2"), 1);
    dialogs.payments = {SplitPaymentResult{.currencyCode = QStringLiteral("USD"),
        .payments = {{PaymentMethod::cash, 650}, {PaymentMethod::card, 500}},
        .tenderedMinor = 1000}};
    await(screen.checkoutNow());

    const QList<Sale> recorded = sales();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.first().paymentsJson,
        QStringLiteral(
            R"([{"method":"CASH","amountMinor":650},{"method":"CARD","amountMinor":500}])"));
    EXPECT_EQ(recorded.first().tenderedMinor, 1000);
    const QList<OutboxEvent> events = await(pendingOutbox(terminal.database));
    ASSERT_EQ(events.size(), 1);
    const Json payload = Json::parse(toStd(events.first().payloadJson));
    EXPECT_EQ(payload["payments"][0]["amountMinor"], "650");
    EXPECT_EQ(payload["payments"][1]["amountMinor"], "500");
    EXPECT_EQ(QString::fromStdString(payload.dump()).indexOf(QStringLiteral("ender")), -1);
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

// "20" typed twice reads "2020": an amount tendered out of all proportion is asked about before
// the sale is recorded, and "no" takes the cashier back to the payment.
TEST_F(RegisterTest, AnAbsurdAmountTenderedIsConfirmedBeforeTheSale)
{
    open();
    const auto cash = [](qint64 tendered) {
        return SplitPaymentResult{.currencyCode = QStringLiteral("USD"),
            .payments = {{PaymentMethod::cash, 250}},
            .tenderedMinor = tendered};
    };
    screen.adjustQty(QStringLiteral("p3"), 1);
    dialogs.payments = {cash(2020202000), cash(2000)};
    dialogs.setAnswers({false});
    await(screen.checkoutNow());
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first(),
        (ConfirmRequest{.title = QStringLiteral("Check the amount tendered"),
            .body = QStringLiteral(
                "USD 20202020.00 tendered for USD 2.50 in cash. Hand back USD 20202017.50 change?"),
            .cancelLabel = QStringLiteral("Correct the amount"),
            .confirmLabel = QStringLiteral("Hand back change"),
            .detail = QStringLiteral("That is more than 100 times the cash it pays.")}));
    EXPECT_EQ(dialogs.paymentRequests.size(), 2);
    ASSERT_EQ(sales().size(), 1);
    EXPECT_EQ(sales().first().tenderedMinor, 2000);

    // Confirmed, it stands; a plausible amount is never asked about.
    screen.adjustQty(QStringLiteral("p3"), 1);
    dialogs.payments = {cash(2020202000)};
    dialogs.setAnswers({true});
    await(screen.checkoutNow());
    EXPECT_EQ(dialogs.asked.size(), 2);
    ASSERT_EQ(sales().size(), 2);
    EXPECT_EQ(await(pendingOutbox(terminal.database)).size(), 2);
    const QList<Sale> recorded = sales();
    EXPECT_TRUE(std::any_of(recorded.cbegin(), recorded.cend(),
        [](const Sale &sale) { return sale.tenderedMinor == 2020202000; }));
}

TEST_F(RegisterTest, CheckoutIsRefusedBeforeThePaymentDialog)
{
    open();
    // A recalled cart may hold more than today's stock, or a product this terminal lacks.
    screen.setPendingRecall(QVariant::fromValue(HeldCartSnapshot{.label = QStringLiteral("Held 1"),
        .lines = {{.productId = QStringLiteral("p1"), .quantity = 5}}}));
    await(screen.checkoutNow());
    screen.setPendingRecall(QVariant::fromValue(HeldCartSnapshot{.label = QStringLiteral("Held 2"),
        .lines = {{.productId = QStringLiteral("gone"), .quantity = 1},
            {.productId = QStringLiteral("p2"), .quantity = 1}}}));
    EXPECT_EQ(screen.cart()->index(0).data(RegisterCartModel::DescriptionRole).toString(),
        QStringLiteral("gone"));
    EXPECT_EQ(screen.totalText(), QStringLiteral("USD 11.50"));
    await(screen.checkoutNow());
    screen.setPendingRecall(QVariant::fromValue(HeldCartSnapshot{.label = QStringLiteral("Held 3"),
        .lines = {{.productId = QStringLiteral("p4"), .quantity = 1}}}));
    await(screen.checkoutNow());
    screen.adjustQty(QStringLiteral("p4"), 1);

    EXPECT_TRUE(dialogs.paymentRequests.isEmpty());
    EXPECT_TRUE(sales().isEmpty());
    EXPECT_EQ(takeNotices(notices),
        QStringList({"Recalled \"Held 1\" to the register.",
            "ABC-1 only has 3 in stock. Refresh stock or reduce quantity.",
            "Recalled \"Held 2\" to the register.",
            "Product gone is not in the catalog on this terminal. Remove it from the cart.",
            "Recalled \"Held 3\" to the register.",
            "PN-ONLY is out of stock. Remove it from the cart.", "PN-ONLY is out of stock."}));
}

TEST_F(RegisterTest, ACancelledPaymentKeepsTheCart)
{
    open();
    screen.adjustQty(QStringLiteral("p2"), 1);
    await(screen.checkoutNow()); // the scripted dialog has no answer: cancelled
    // Without currencies the amounts are in USD and there is no other currency to offer.
    ASSERT_EQ(dialogs.paymentRequests.size(), 1);
    EXPECT_EQ(dialogs.paymentRequests.first(),
        (PaymentRequest{.dueMinor = 1150, .baseCurrency = QStringLiteral("USD")}));
    EXPECT_EQ(screen.cartUnits(), 1);
    EXPECT_TRUE(sales().isEmpty());
}

TEST_F(RegisterTest, APrinterFailureAfterTheSaleIsReportedAndTheSyncStillRuns)
{
    usePrinter(ReceiptPrinterType::networkEscPos); // no host configured
    open();
    screen.adjustQty(QStringLiteral("p2"), 1);
    dialogs.payments = {paidWith("USD", {{PaymentMethod::cash, 1150}})};
    await(screen.checkoutNow());

    EXPECT_EQ(sales().size(), 1);
    EXPECT_TRUE(screen.cart()->isEmpty());
    EXPECT_EQ(screen.catalog().stockOf(QStringLiteral("p2")), 5);
    EXPECT_EQ(takeNotices(notices, 2),
        QStringList(
            {"Sale recorded — receipt not printed: Enter the printer IP address or hostname.",
                "1 sale(s) waiting to sync — tap Sync."}));
    EXPECT_TRUE(std::any_of(server.requests().cbegin(), server.requests().cend(),
        [](const auto &request) { return request.path.endsWith("/sync/outbox"); }));
}

TEST_F(RegisterTest, HoldingParksTheCartForThisCashier)
{
    open();
    screen.adjustQty(QStringLiteral("p1"), 1);
    screen.adjustQty(QStringLiteral("p2"), 1);
    await(screen.holdSaleNow());

    EXPECT_TRUE(screen.cart()->isEmpty());
    const QList<HeldSale> held = await(terminal.database.listHeldSales(QStringLiteral("amy")));
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held.first().totalMinor, 1650);
    EXPECT_EQ(held.first().currencyCode, QStringLiteral("USD"));
    EXPECT_EQ(takeNotices(notices), QStringList({"Sale held — recall from Held Sales."}));
}

TEST_F(RegisterTest, ARecalledCartIsTakenOverOnce)
{
    const HeldCartSnapshot first{.label = QStringLiteral("Held 8"),
        .lines = {{.productId = QStringLiteral("p1"), .quantity = 1}}};
    screen.setPendingRecall(QVariant::fromValue(first)); // before the start, as QML sets it
    QSignalSpy taken(&screen, &PosScreenController::recallTaken);
    open();
    EXPECT_EQ(taken.size(), 1);
    EXPECT_EQ(screen.cart()->quantityOf(QStringLiteral("p1")), 1);

    // A second cart replaces the first; a product listed twice keeps its last quantity.
    const HeldCartSnapshot second{.label = QStringLiteral("Held 9"),
        .lines = {{.productId = QStringLiteral("p2"), .quantity = 1},
            {.productId = QStringLiteral("p3"), .quantity = 2},
            {.productId = QStringLiteral("p2"), .quantity = 4}}};
    screen.setPendingRecall(QVariant::fromValue(second));
    EXPECT_EQ(taken.size(), 2);
    EXPECT_EQ(screen.cart()->quantityOf(QStringLiteral("p1")), 0);
    EXPECT_EQ(screen.cart()->quantityOf(QStringLiteral("p2")), 4);
    EXPECT_EQ(screen.cart()->entries().size(), 2);

    screen.setPendingRecall({}); // the shell forgot it
    screen.setPendingRecall(QVariant::fromValue(second));
    EXPECT_EQ(taken.size(), 2);
    EXPECT_EQ(takeNotices(notices),
        QStringList(
            {"Recalled \"Held 8\" to the register.", "Recalled \"Held 9\" to the register."}));
}

// Everything printed to the receipt folder so far, one file after the other.
QString printedText(const QString &folder)
{
    QString text;
    QDirIterator files(
        folder, {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// One unit of a product sold by serial number, from the prompt to the receipt, through a held
// cart, back by its serial, and sold again.
TEST_F(RegisterTest, AUnitSoldBySerialIsPromptedHeldReturnedAndSoldAgain)
{
    addProduct("p9", "DRL-1", "Cordless drill", 8900, 3);
    await(terminal.database.run([](SQLite::Database &db) {
        db.exec("UPDATE products SET requires_serial = 1 WHERE id = 'p9'");
        insertRow(db,
            PartialEmployee{.id = QStringLiteral("sup"),
                .fullName = QStringLiteral("Farai Ncube"),
                .role = QStringLiteral("SUPERVISOR"),
                .pinHash = bcryptHash("2468")});
    }));
    QTemporaryDir receipts;
    PosTerminalSettings settings = terminal.state.settingsStore().settings();
    settings.printerType = ReceiptPrinterType::fileReceipt;
    settings.fileOutputDirectory = receipts.path();
    terminal.state.settingsStore().update(settings);
    open();
    const QString serial = QStringLiteral("12345");

    // The prompt names the product; the same serial twice is refused in it, and a cancel
    // adds nothing.
    dialogs.serials = {serial};
    await(screen.addProductNow(QStringLiteral("p9")));
    dialogs.serials = {serial, std::nullopt};
    await(screen.addProductNow(QStringLiteral("p9")));
    ASSERT_EQ(dialogs.serialRequests.size(), 3);
    EXPECT_EQ(dialogs.serialRequests[0],
        (SerialNumberRequest{.product = QStringLiteral("DRL-1 Cordless drill")}));
    EXPECT_EQ(
        dialogs.serialRequests[2].error, QStringLiteral("Serial 12345 is already in the cart."));
    ASSERT_EQ(screen.cart()->entries().size(), 1);
    EXPECT_EQ(screen.cart()->entries().first().serialNumber, serial);

    // Held and recalled, the unit keeps its serial.
    await(screen.holdSaleNow());
    ASSERT_TRUE(screen.cart()->isEmpty());
    const QList<HeldSale> held = await(terminal.database.listHeldSales(QStringLiteral("amy")));
    ASSERT_EQ(held.size(), 1);
    const std::optional<HeldCartSnapshot> recalled
        = await(terminal.repository.recallHeldSale(held.first().id));
    ASSERT_TRUE(recalled);
    screen.setPendingRecall(QVariant::fromValue(*recalled));
    ASSERT_EQ(screen.cart()->lines().size(), 1);
    EXPECT_EQ(screen.cart()->lines().first().serialNumber, serial);

    dialogs.payments = {paidWith("USD", {{PaymentMethod::cash, 8900}})};
    await(screen.checkoutNow());
    ASSERT_EQ(sales().size(), 1);
    const Sale sold = sales().first();
    EXPECT_TRUE(printedText(receipts.path()).contains(QStringLiteral("\n  S/N 12345 ")));
    const QList<OutboxEvent> events = await(pendingOutbox(terminal.database));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(Json::parse(toStd(events.first().payloadJson))["lines"][0]["serialNumber"], "12345");

    // Sold once, it cannot be sold again until it comes back.
    dialogs.serials = {serial, std::nullopt};
    await(screen.addProductNow(QStringLiteral("p9")));
    ASSERT_EQ(dialogs.serialRequests.size(), 5);
    EXPECT_EQ(dialogs.serialRequests[4].error,
        QStringLiteral("Serial 12345 was sold on %1 (Ref %2).")
            .arg(
                sold.completedAt.toLocalTime().toString(QStringLiteral("d MMM")), sold.id.left(8)));
    EXPECT_TRUE(screen.cart()->isEmpty());

    // The serial on the box finds the sale; its return names the unit.
    ReturnsController returns{terminal.state};
    returns.setNotices(&notices);
    returns.setDialogs(&dialogs);
    await(returns.lookupNow(serial));
    ASSERT_TRUE(returns.hasSale());
    EXPECT_EQ(returns.saleView().value("id").toString(), sold.id);
    dialogs.setAnswers({true});
    dialogs.approvals = {*await(terminal.database.employeeById(QStringLiteral("sup")))};
    await(returns.processReturnNow());
    ASSERT_FALSE(dialogs.asked.isEmpty());
    EXPECT_TRUE(dialogs.asked.last().body.endsWith(QStringLiteral(" S/N 12345.")))
        << dialogs.asked.last().body.toStdString();
    EXPECT_TRUE(printedText(receipts.path()).count(QStringLiteral("  S/N 12345 ")) >= 2);

    dialogs.serials = {serial};
    await(screen.addProductNow(QStringLiteral("p9")));
    dialogs.payments = {paidWith("USD", {{PaymentMethod::cash, 8900}})};
    await(screen.checkoutNow());
    EXPECT_EQ(sales().size(), 2);
}

} // namespace
