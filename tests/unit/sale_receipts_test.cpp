// What a sale's receipts read over its life: a copy reads as the original did, with what was
// tendered and what has since come back, and a return receipt says it is one, in the sale's
// currency at the sale's rate. Printed to receipt files, as a terminal without a printer does.

#include "canned_http_server.h"
#include "data/database.h"
#include "domain/receipt_reprint.h"
#include "domain/return_completion.h"
#include "domain/sale_completion.h"
#include "services/pos_settings.h"
#include "services/receipt_formatter.h"
#include "services/receipt_layout.h"
#include "terminal_fixture.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// The stored values the test terminal starts with: a token, a branch and a terminal id.
const QHash<QString, QString> kEnrolled = {{u"orvane.terminalToken"_s, u"tok"_s},
    {u"orvane.branchId"_s, u"b1"_s}, {u"orvane.terminalId"_s, u"t1"_s}};

// Rates are text holding the rate times one million; the base currency itself is 1000000. The
// total of 405 cents becomes 5467.5 and is charged as 5468.
const QString kZwgRate = u"13500000"_s; // 13.5 ZWG to the dollar

// Runs sales and returns through the real completion code, then compares the receipt files they
// print with copies rebuilt from the stored sale. The tests share one flow: sell, perhaps
// giveBack, then read the result with printed or copyOf.
class SaleReceiptsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // QSettings outlive a test, so values left by an earlier one are cleared before the
        // session is loaded.
        QSettings().clear();
        await(terminal.session.load());
        terminal.addEmployee("amy", "CASHIER", "1234");
        // The cashier makes the sales; the supervisor is the approver that giveBack names.
        terminal.addEmployee("sue", "SUPERVISOR", "2468");
        // Changes a copy of the current settings, so fields not named here keep their values.
        PosTerminalSettings settings = terminal.settingsStore.settings();
        settings.printerType = ReceiptPrinterType::fileReceipt;
        settings.fileOutputDirectory = receipts.path();
        settings.autoPrintReceipts = true;
        settings.receiptHeader = u"Harbourline"_s;
        terminal.settingsStore.update(settings);
        // Both currencies and the products have to be in the database before the first sale.
        await(terminal.database.run([this](SQLite::Database &db) {
            insertRow(
                db, PartialCurrency{.code = u"USD"_s, .name = u"US dollar"_s, .isBase = true});
            insertRow(db,
                PartialCurrency{.code = u"ZWG"_s,
                    .name = u"Zimbabwe Gold"_s,
                    .isBase = false,
                    .rateToBase = kZwgRate});
            for (const Product &product : products)
                insertRow(db,
                    PartialProduct{.id = product.id,
                        .sku = product.sku,
                        .description = product.description,
                        .priceMinor = product.priceMinor,
                        .costBaseMinor = product.costBaseMinor});
        }));
        // Comes last, once the employees exist. The sales and returns are then made through this
        // logged-in state.
        ASSERT_TRUE(await(terminal.state.loginWithPin(u"amy"_s, u"1234"_s)));
    }

    // One peanut butter and one bread, USD 4.05; its receipt printed.
    QString sell(const QString &currency, QList<SalePaymentInput> payments,
        std::optional<qint64> tenderedMinor)
    {
        // One of each product, with prices in the base currency.
        QList<CartLine> lines;
        for (const Product &product : products) {
            lines.append({.productId = product.id,
                .sku = product.sku,
                .description = product.description,
                .quantity = 1,
                .unitPriceMinor = product.priceMinor,
                .unitCostBaseMinor = product.costBaseMinor});
        }
        // The total stays in base cents, 275 + 130 = 405, whatever the currency. The payments and
        // the tendered amount are in the currency of the sale, so a ZWG sale pays 5468 here.
        return await(completeSale(terminal.state,
                         {.lines = lines,
                             .totalMinor = 405,
                             .currencyCode = currency,
                             .rateText = currency == u"USD"_s ? u"1000000"_s : kZwgRate,
                             .payments = std::move(payments),
                             .tenderedMinor = tenderedMinor}))
            .saleId;
    }

    // Takes back every unit of one product of the sale, approved; its receipt printed.
    QString giveBack(const QString &saleId, const QString &productId)
    {
        QList<ReturnLineInput> lines;
        // Reads the lines back from the database, because a return refers to the stored sale lines
        // and not to the cart.
        for (const SaleLine &line : await(terminal.database.linesForSale(saleId))) {
            if (line.productId == productId)
                lines.append({.saleLine = line, .quantity = line.quantity});
        }
        QHash<QString, Product> byId;
        for (const Product &product : products)
            byId.insert(product.id, product);
        // The sale is dereferenced without a check, so the id must belong to a stored sale.
        return await(completeReturn(terminal.state,
                         {.approverId = u"sue"_s,
                             .productsById = byId,
                             .lines = lines,
                             .sale = *await(terminal.database.saleById(saleId))}))
            .returnId;
    }

    // The receipt file printed for the sale or return with this id.
    QString printed(const QString &id)
    {
        // The wildcard stands for the time in milliseconds, which the test cannot know beforehand.
        const QFileInfoList files
            = QDir(receipts.path()).entryInfoList({u"receipt_"_s + id + u"_*.txt"_s});
        // Also fails when the same receipt was printed twice at different times.
        EXPECT_EQ(files.size(), 1) << id.toStdString();
        // value(0) gives an empty entry when no file was found, so the test reports failures
        // instead of reading past the end of the list.
        QFile file(files.value(0).filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << id.toStdString();
        return QString::fromUtf8(file.readAll());
    }

    // Builds the copy from what the database holds, with the copy marker in its header, and
    // formats it without printing a file.
    QString copyOf(const QString &saleId)
    {
        const std::optional<ReceiptData> copy = await(storedSaleReceipt(
            terminal.state, saleId, copyReceiptHeader(terminal.state.receiptHeader())));
        EXPECT_TRUE(copy);
        // The check above does not stop the function, so an absent copy must not be dereferenced
        // here.
        return copy ? ReceiptFormatter::formatText(*copy, 80) : QString();
    }

    // The first lines of a receipt on 80 mm paper, up to the rule, as the tests expect them.
    QStringList head(const QStringList &headerLines, const QString &idLine, const QString &id)
    {
        QStringList lines;
        for (const QString &line : headerLines + QStringList{idLine})
            lines << receiptlayout::center(line, 42);
        // Takes the completion time from the stored sale, so the id has to be a sale's. The return
        // test passes the original sale and leaves the time line out of its comparison.
        const QDateTime completed = await(terminal.database.saleById(id))->completedAt;
        return lines << receiptlayout::center(receiptlayout::formatTimestamp(completed), 42)
                     << QString(42, u'-');
    }

    // Answers with status 503, so sales and returns have to complete and print without help from
    // the server. Declared before the terminal, which needs its address when it is built.
    CannedHttpServer server{{.status = 503, .body = "{}"}};
    TestTerminal terminal{server.url(u"/api"_s), kEnrolled};
    QTemporaryDir receipts;
    const QList<Product> products{
        {.id = u"p1"_s,
            .sku = u"PB-400"_s,
            .description = u"Peanut butter 400g"_s,
            .priceMinor = 275,
            .costBaseMinor = 140},
        {.id = u"p2"_s,
            .sku = u"BR-700"_s,
            .description = u"Bread 700g"_s,
            .priceMinor = 130,
            .costBaseMinor = 65},
    };
};

TEST_F(SaleReceiptsTest, ACopyReadsWhatWasTenderedAsTheOriginalDid)
{
    // The change is the tendered amount less the cash part: 6000 - 5468 = 532 in ZWG, and 500 -
    // 200 = 300 for the split, where the card's 205 does not count. Mobile money shows its label
    // with the amount instead.
    const struct {
        const char *name;
        QString currency;
        QList<SalePaymentInput> payments;
        qint64 tenderedMinor;
        QStringList tenderedLines; // as the original prints them, spaces squeezed
    } cases[] = {
        {"cash in the base currency", u"USD"_s, {{u"CASH"_s, 405}}, 1000,
            {u"TENDERED 10.00 USD"_s, u"CHANGE 5.95 USD"_s}},
        {"cash in the other currency", u"ZWG"_s, {{u"CASH"_s, 5468}}, 6000,
            {u"TENDERED 60.00 ZWG"_s, u"CHANGE 5.32 ZWG"_s}},
        {"change on a split's cash part", u"USD"_s, {{u"CASH"_s, 200}, {u"CARD"_s, 205}}, 500,
            {u"TENDERED 5.00 USD"_s, u"CHANGE 3.00 USD"_s}},
        {"mobile money, named as the payment dialog names it", u"USD"_s, {{u"MOBILE"_s, 405}}, 405,
            {u"MOBILE MONEY 4.05 USD"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and one folder; the new id of each sale keeps their
        // receipts apart.
        const QString saleId = sell(c.currency, c.payments, c.tenderedMinor);
        const QString original = printed(saleId);
        QStringList squeezed;
        // Reduces the padding between label and amount to one space, so a case need not count
        // columns.
        for (const QString &line : original.split(u'\n'))
            squeezed << line.simplified();
        for (const QString &line : c.tenderedLines)
            EXPECT_TRUE(squeezed.contains(line)) << original.toStdString();

        QStringList copy = copyOf(saleId).split(u'\n');
        // Guards takeAt below, which needs an entry at index 1.
        ASSERT_GT(copy.size(), 2);
        // Removes the marker under the shop name while checking it. What is left must then match
        // the original character for character.
        EXPECT_EQ(copy.takeAt(1), receiptlayout::center(u"*** COPY ***"_s, 42));
        EXPECT_EQ(copy.join(u'\n'), original);
    }
}

TEST_F(SaleReceiptsTest, ACopyOfAReturnedSaleSaysHowMuchCameBack)
{
    const QString saleId = sell(u"ZWG"_s, {{u"CASH"_s, 5468}}, 6000);
    // Only the line on what came back differs between the two copies. Items, total, payment and
    // change remain those of the sale, even after everything has been returned.
    const auto copyAfterReturn = [&](const char *returnedLine) {
        return head({u"Harbourline"_s, u"*** COPY ***"_s}, u"Sale "_s + saleId, saleId)
            << u"1x Peanut butter 400g             2.75 USD"_s
            << u"1x Bread 700g                     1.30 USD"_s << QString(42, u'-')
            << u"TOTAL                             4.05 USD"_s
            << u"CASH                             54.68 ZWG"_s
            << u"Rate                     1 USD = 13.50 ZWG"_s
            << u"TENDERED                         60.00 ZWG"_s
            << u"CHANGE                            5.32 ZWG"_s << QString::fromUtf8(returnedLine)
            << QString() << receiptlayout::center(u"Thank you for your business"_s, 42)
            << receiptlayout::center(u"Ref "_s + saleId.left(8), 42) << QString();
    };

    // The bread alone is 1.30 of 4.05, so the sale is partly returned.
    giveBack(saleId, u"p2"_s);
    EXPECT_EQ(
        copyOf(saleId).split(u'\n'), copyAfterReturn("PARTLY RETURNED                   1.30 USD"));
    // The two returns are added up: 1.30 + 2.75 reaches the full 4.05, and the wording changes.
    giveBack(saleId, u"p1"_s);
    EXPECT_EQ(
        copyOf(saleId).split(u'\n'), copyAfterReturn("RETURNED                          4.05 USD"));
}

TEST_F(SaleReceiptsTest, AReturnReceiptSaysItIsAReturnAndPrintsTheSalesRate)
{
    const QString zwgSale = sell(u"ZWG"_s, {{u"CASH"_s, 5468}}, 6000);
    const QString zwgReturn = giveBack(zwgSale, u"p2"_s);
    // The header names the sale by its first eight characters, while the line below it carries the
    // full id of the return.
    QStringList expected
        = head({u"Harbourline"_s, u"*** RETURN ***"_s, u"Original: "_s + zwgSale.left(8)},
            u"Return "_s + zwgReturn, zwgSale);
    // The refund uses the rate of the sale: 130 x 13.5 is 1755, printed as 17.55 ZWG. Item and
    // total stay in the base currency.
    expected << u"1x Bread 700g                     1.30 USD"_s << QString(42, u'-')
             << u"TOTAL                             1.30 USD"_s
             << u"REFUND CASH                      17.55 ZWG"_s
             << u"Rate                     1 USD = 13.50 ZWG"_s << QString()
             << receiptlayout::center(u"Thank you for your business"_s, 42) << QString();
    QStringList lines = printed(zwgReturn).split(u'\n');
    // Stops before the removals below if the number of lines differs.
    ASSERT_EQ(lines.size(), expected.size());
    // Printed at the time of the return, not of the sale.
    lines.removeAt(4);
    // Three header lines and the id line come first, so the time is at index 4. It has to go from
    // both lists to keep the rest aligned.
    expected.removeAt(4);
    EXPECT_EQ(lines, expected);

    // In the base currency there is no rate to print.
    const QString usdSale = sell(u"USD"_s, {{u"CASH"_s, 405}}, std::nullopt);
    const QString usdReturn = giveBack(usdSale, u"p2"_s);
    EXPECT_FALSE(printed(usdReturn).contains(u"Rate"_s));
    // The line feeds at both ends pin the whole line: 11 + 23 + 8 makes the 42 characters of wide
    // paper.
    EXPECT_TRUE(
        printed(usdReturn).contains(u"\nREFUND CASH"_s + QString(23, u' ') + u"1.30 USD\n"_s));
}

} // namespace
