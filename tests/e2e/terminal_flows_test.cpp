// Whole flows of a terminal against the sandbox back office over HTTPS: real HTTP, a real
// database file, the owner-only credentials file and a receipt printer on loopback.

#include "data/file_secure_store.h"
#include "database_reads.h"
#include "domain/sale_completion.h"
#include "loopback_printer.h"
#include "sandbox_process.h"
#include "settle.h"
#include "terminal_fixture.h"
#include "utils/money.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

const QString kUnreachable = s("Could not reach server \u2014 sales will retry automatically");

class TerminalFlowsTest : public testing::Test
{
protected:
    void SetUp() override { QSettings().clear(); }

    // A terminal whose credentials survive in the owner-only file of `folder`.
    std::unique_ptr<TestTerminal> terminalIn(const QString &folder)
    {
        return std::make_unique<TestTerminal>(QUrl(sandbox->baseUrl()), QHash<QString, QString>(),
            sandbox->certificatePath(), folder,
            std::make_unique<FileSecureStore>(folder + QStringLiteral("/credentials.json")));
    }

    // Enrols, prints to the loopback printer, signs the first cashier in and opens the till.
    void enrolAndOpenTill(TestTerminal &t)
    {
        await(t.state.init());
        ASSERT_EQ(t.state.stage(), AppState::TerminalStage::needsActivation);
        await(t.state.activate(s("123456")));
        ASSERT_EQ(t.state.errorMessage(), std::nullopt);
        ASSERT_EQ(t.state.stage(), AppState::TerminalStage::needsLogin);
        t.state.settingsStore().update(t.state.settingsStore().settings().copyWith(
            {.printerType = ReceiptPrinterType::networkEscPos,
                .networkHost = s("127.0.0.1"),
                .networkPort = printer.port()}));
        ASSERT_TRUE(await(t.state.loginWithPin(s("emp_0001"), s("1234"))));
        await(t.state.openTill(5000));
        ASSERT_TRUE(t.state.tillOpen());
    }

    // Pushes once the drains that sign-in and the till started in the background are done,
    // as the next drain would.
    SyncDrainResult push(TestTerminal &t)
    {
        while (t.syncWorker.running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return await(t.state.pushPendingSales());
    }

    // A two-line sale paid in full in the alternate currency, split between cash and card.
    QString sellInZwg(TestTerminal &t)
    {
        QList<CartLine> cart;
        for (const Product &p : await(allProducts(t.database))) {
            if (cart.size() < 2 && !p.requiresSerial)
                cart.append({.productId = p.id,
                    .sku = p.sku,
                    .description = p.description,
                    .quantity = 2,
                    .unitPriceMinor = p.priceMinor,
                    .unitCostBaseMinor = p.costBaseMinor});
        }
        qint64 total = 0;
        for (const CartLine &line : cart)
            total += line.quantity * line.unitPriceMinor;
        const QString rate = s("13500000");
        const qint64 due = fromBaseMinor(total, rate);
        return await(t.repository.recordSale({.branchId = *t.session.branchId(),
            .terminalId = *t.session.terminalId(),
            .cashierId = t.state.cashier()->id,
            .currencyCode = s("ZWG"),
            .exchangeRate = rate,
            .drawerSessionId = t.state.drawerSession()->id,
            .fiscalizationEnabled = t.state.fiscalizationEnabled(),
            .lines = cart,
            .payments = {{s("CASH"), due / 2}, {s("CARD"), due - due / 2}},
            .taxMinor = 0}));
    }

    void returnOneUnit(TestTerminal &t, const QString &saleId)
    {
        const std::optional<Employee> approver = await(t.state.verifySupervisorPin(s("2468")));
        ASSERT_TRUE(approver);
        const Sale sale = *await(t.database.saleById(saleId));
        const SaleLine line = await(t.database.linesForSale(saleId)).first();
        await(t.repository.recordReturn({.approverId = approver->id,
            .lines = {{.saleLine = line, .quantity = 1}},
            .sale = sale}));
    }

    // Every event of the terminal is synced, and the sandbox applied each exactly once.
    void expectEverythingAppliedOnce(TestTerminal &t)
    {
        const QList<OutboxEvent> events = await(t.database.recentOutboxEvents(1000));
        const QJsonObject applied
            = QJsonDocument::fromJson(sandbox->get(s("/__control/applied"))).object();
        for (const OutboxEvent &e : events) {
            EXPECT_EQ(e.status, u"SYNCED") << e.type.toStdString();
            EXPECT_EQ(applied.value(e.clientEventId).toInt(), 1) << e.type.toStdString();
        }
        EXPECT_EQ(applied.size(), events.size());
    }

    // Starts the sandbox over the same state folder (and port, when given), as a back office
    // that was away comes back.
    std::unique_ptr<SandboxProcess> startSandbox(const QString &port = s("0"))
    {
        return std::make_unique<SandboxProcess>(SandboxProcess::Options{.tls = true,
            .arguments = {s("--fiscalization"), s("on"), s("--state"), sandboxState.path(),
                s("--port"), port}});
    }

    QTemporaryDir folder;
    QTemporaryDir sandboxState;
    std::unique_ptr<SandboxProcess> sandbox = startSandbox();
    LoopbackPrinter printer;
};

TEST_F(TerminalFlowsTest, SellSyncFiscaliseReturnAndCloseTheTill)
{
    auto t = terminalIn(folder.path());
    enrolAndOpenTill(*t);
    EXPECT_FALSE(await(allProducts(t->database)).isEmpty());
    EXPECT_TRUE(t->state.fiscalizationEnabled());

    const QString saleId = sellInZwg(*t);
    const SyncDrainResult drained = push(*t);
    EXPECT_EQ(drained.message, std::nullopt);
    EXPECT_EQ(drained.pending, 0);
    const Sale sale = *await(t->database.saleById(saleId));
    ASSERT_EQ(sale.fiscalStatus, s("FISCALIZED"));

    // A disabled printer prints nothing, so nothing may claim a reprint.
    const PosTerminalSettings printing = t->state.settingsStore().settings();
    t->state.settingsStore().update(
        printing.copyWith({.printerType = ReceiptPrinterType::disabled}));
    EXPECT_FALSE(await(t->state.reprintFiscalReceipt(saleId, s("Mukuvisi General Dealers"))));
    t->state.settingsStore().update(printing);
    EXPECT_TRUE(await(t->state.reprintFiscalReceipt(saleId, s("Mukuvisi General Dealers"))));
    const QList<QByteArray> printed = printer.streams(1);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].contains(sale.fiscalNumber->toUtf8()));
    // The reprint names the two products sold, read without the rest of the catalog.
    const QList<Product> sold = await(t->database.productsOfSale(saleId));
    EXPECT_EQ(sold.size(), 2);
    for (const Product &product : sold)
        EXPECT_TRUE(printed[0].contains(product.description.left(16).toUtf8()));
    // Priced in USD; paid in ZWG, by cash and card, at the rate the sale was taken at.
    const QString text = QString::fromUtf8(printed[0]);
    EXPECT_TRUE(text.contains(QRegularExpression(s("\nTOTAL +[0-9.]+ USD\n"))))
        << printed[0].data();
    EXPECT_TRUE(text.contains(QRegularExpression(s("\nCASH +[0-9.]+ ZWG\nRate +1 USD = 13.50 ZWG\n"
                                                   "CARD +[0-9.]+ ZWG\n"))))
        << printed[0].data();

    returnOneUnit(*t, saleId);
    EXPECT_EQ(await(t->database.saleById(saleId))->status, u"PARTIALLY_RETURNED");
    await(t->state.closeTill(5000, 5000, t->state.drawerSession()->id, -250));
    EXPECT_FALSE(t->state.tillOpen());
    push(*t);
    expectEverythingAppliedOnce(*t);
}

// The sale as the terminal completes it, with no screen: a printer that fails leaves the sale
// recorded and says so; the back office hears of it in the follow-up, and its fiscal receipt
// prints only where the sale's own receipt did.
TEST_F(TerminalFlowsTest, ASaleCompletesWithoutAScreenWhateverThePrinterDoes)
{
    auto t = terminalIn(folder.path());
    enrolAndOpenTill(*t);
    push(*t);
    const Product product = await(allProducts(t->database)).first();
    const auto sale = [&] {
        return SaleToComplete{.lines = {{.productId = product.id,
                                  .sku = product.sku,
                                  .description = product.description,
                                  .quantity = 1,
                                  .unitPriceMinor = product.priceMinor,
                                  .unitCostBaseMinor = product.costBaseMinor}},
            .totalMinor = product.priceMinor,
            .currencyCode = s("USD"),
            .rateText = s("1000000"),
            .payments = {{s("CARD"), product.priceMinor}}};
    };

    const CompletedSale printed = await(completeSale(t->state, sale()));
    EXPECT_TRUE(printed.printed);
    EXPECT_EQ(printed.printFailure, std::nullopt);
    EXPECT_EQ(printer.streams(1).size(), 1);
    const SaleFollowUp told = await(followUpSale(t->state, printed));
    EXPECT_EQ(told.drain.synced, 1);
    EXPECT_TRUE(told.fiscalReprinted);

    t->state.settingsStore().update(
        t->state.settingsStore().settings().copyWith({.networkPort = closedLoopbackPort()}));
    const CompletedSale unprinted = await(completeSale(t->state, sale()));
    EXPECT_FALSE(unprinted.printed);
    ASSERT_TRUE(unprinted.printFailure);
    EXPECT_TRUE(await(t->database.saleById(unprinted.saleId)).has_value());
    const SaleFollowUp stillTold = await(followUpSale(t->state, unprinted));
    EXPECT_EQ(stillTold.drain.synced, 1);
    EXPECT_FALSE(stillTold.fiscalReprinted);
}

TEST_F(TerminalFlowsTest, OfflineWorkIsKeptAndSyncedOnceTheBackOfficeReturns)
{
    auto u = terminalIn(folder.path());
    enrolAndOpenTill(*u);
    push(*u);
    const QString origin = sandbox->origin();

    sandbox.reset(); // the back office goes away
    const QString first = sellInZwg(*u);
    const QString second = sellInZwg(*u);
    returnOneUnit(*u, first);
    const SyncDrainResult offline = push(*u);
    EXPECT_EQ(offline.message, kUnreachable);
    EXPECT_GE(offline.pending, 3);

    sandbox = startSandbox(origin.mid(origin.lastIndexOf(u':') + 1));
    ASSERT_EQ(sandbox->origin(), origin);
    const SyncDrainResult back = push(*u);
    EXPECT_EQ(back.message, std::nullopt);
    EXPECT_EQ(back.pending, 0);
    EXPECT_TRUE(await(u->database.saleById(second)).has_value());
    expectEverythingAppliedOnce(*u);
}

TEST_F(TerminalFlowsTest, ARestartReturnsToSignInWithEverythingKept)
{
    QString saleId;
    {
        auto t = terminalIn(folder.path());
        enrolAndOpenTill(*t);
        saleId = sellInZwg(*t);
        push(*t);
    }
    auto again = terminalIn(folder.path());
    await(again->state.init());
    EXPECT_EQ(again->state.stage(), AppState::TerminalStage::needsLogin);
    EXPECT_TRUE(await(again->database.saleById(saleId)).has_value());
    EXPECT_EQ(
        again->state.settingsStore().settings().printerType, ReceiptPrinterType::networkEscPos);
    EXPECT_TRUE(await(again->state.loginWithPin(s("emp_0001"), s("1234"))));
    await(again->state.refreshDrawerSession());
    EXPECT_TRUE(again->state.tillOpen()); // the till stays open across the restart
}

} // namespace
