// The held-sales list: only the cashier's own carts, recall once, delete after a yes, and
// local dates.

#include "canned_http_server.h"
#include "screen_driver.h"
#include "screens/held_sales_controller.h"
#include "scripted_dialog_host.h"
#include "terminal_fixture.h"

#include <QSignalSpy>

namespace {

// A terminal with amy signed in and a held-sales screen over it. The screen is declared last
// because it is built from the terminal's state, and so it is also destroyed first.
class HeldSalesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        await(terminal.session.load());
        // The hash is computed while the lambda is being made, before the database job runs, and
        // is moved along in the capture.
        await(terminal.database.run([hash = bcryptHash("1234")](SQLite::Database &db) {
            insertRow(db,
                PartialEmployee{.id = QStringLiteral("amy"),
                    .fullName = QStringLiteral("Amy Moyo"),
                    .role = QStringLiteral("CASHIER"),
                    .pinHash = hash});
        }));
        // The screen lists the carts of whoever is signed in, so every test needs this to succeed;
        // an ASSERT in SetUp keeps the test body from running if it fails.
        ASSERT_TRUE(
            await(terminal.state.loginWithPin(QStringLiteral("amy"), QStringLiteral("1234"))));
        screen.setNotices(&notices);
        screen.setDialogs(&dialogs);
    }

    // Writes straight to the repository, so a cart can belong to a cashier who is not signed in.
    // The total is stored as given and is not worked out from the line, which is always two of p1.
    // Returns the new cart's id.
    QString hold(const char *cashierId, qint64 totalMinor)
    {
        return await(terminal.repository.holdSale({.cashierId = QString::fromUtf8(cashierId),
            .currencyCode = QStringLiteral("USD"),
            .lines = {{.productId = QStringLiteral("p1"), .quantity = 2}},
            .totalMinor = totalMinor}));
    }

    // Carts held after this do not show until the list is loaded again.
    void load() { await(screen.load()); }

    CannedHttpServer server;
    UiTerminal terminal{server.url(QStringLiteral("/api")), enrolledCredentials()};
    NoticeQueue notices;
    ScriptedDialogHost dialogs;
    HeldSalesController screen{terminal.state};
};

TEST_F(HeldSalesTest, ListsOnlyTheSignedInCashiersCarts)
{
    hold("amy", 1250);
    // Bob's cart is in the same table, so the single row below shows that the list is filtered by
    // cashier.
    hold("bob", 900);
    load();
    ASSERT_EQ(screen.rows().size(), 1);
    const QVariantMap row = screen.rows().first().toMap();
    // The total is kept in minor units: 1250 is shown as 12.50.
    EXPECT_TRUE(row.value("subtitle").toString().endsWith(QStringLiteral(" · USD 12.50")));
    EXPECT_FALSE(screen.loading());
}

TEST_F(HeldSalesTest, ARecallHandsTheCartOverOnce)
{
    const QString id = hold("amy", 1250);
    load();
    // Read before the recall, which removes the row from the list.
    const QString label = screen.heldSales().first().label;
    QSignalSpy recalled(&screen, &HeldSalesController::recalled);

    await(screen.recallNow(id));
    ASSERT_EQ(recalled.size(), 1);
    // The cart travels as the signal's only checked argument; the screen itself puts it nowhere.
    const auto cart = recalled.first().first().value<HeldCartSnapshot>();
    EXPECT_EQ(cart.label, label);
    EXPECT_EQ(cart.lines.first().quantity, 2);
    EXPECT_TRUE(screen.rows().isEmpty());
    EXPECT_EQ(notices.current(), QStringLiteral("Recalled \"%1\" to the register.").arg(label));

    // Another screen's stale list still shows the row: recalling it again does nothing.
    HeldSalesController stale(terminal.state);
    // The first cart is gone after its recall, so the second screen needs a new one to list.
    await(terminal.repository.holdSale({.cashierId = QStringLiteral("amy"),
        .currencyCode = QStringLiteral("USD"),
        .lines = {{.productId = QStringLiteral("p9"), .quantity = 1}}}));
    await(stale.load());
    // Deleted behind the screen's back. Its loaded list keeps the row, which is why the id can
    // still be read from it below.
    await(terminal.repository.deleteHeldSale(stale.heldSales().first().id));
    QSignalSpy staleRecalled(&stale, &HeldSalesController::recalled);
    await(stale.recallNow(stale.heldSales().first().id));
    EXPECT_TRUE(staleRecalled.isEmpty());
}

// Recalling over a cart being built asks: hold it and recall, replace it, or stay with it.
TEST_F(HeldSalesTest, ARecallOverACartAsksWhatBecomesOfIt)
{
    // The cart looks its products up here: p7 costs 300, and a stock of 10 covers the two that are
    // added.
    auto catalog = std::make_shared<RegisterCatalog>();
    catalog->remember({.id = QStringLiteral("p7"), .priceMinor = 300, .stock = 10});
    RegisterCartModel cart;
    cart.setCatalog(catalog);
    screen.setProperty("cart", QVariant::fromValue(&cart));
    const QString ids[] = {hold("amy", 1250), hold("amy", 900)};
    QSignalSpy recalled(&screen, &HeldSalesController::recalled);

    // The rounds build on each other, starting from two held carts. Dismissing leaves 2.
    // Confirming recalls one and holds the current cart, 2 - 1 + 1 = 2. The alternative recalls
    // one and drops the current cart, 2 - 1 = 1.
    const struct {
        ConfirmAnswer answer;
        int recall; // which of ids
        int recalls; // so far
        qsizetype heldCarts; // afterwards
    } cases[] = {{ConfirmAnswer::dismissed, 0, 0, 2}, {ConfirmAnswer::confirmed, 0, 1, 2},
        {ConfirmAnswer::alternative, 1, 2, 1}};
    for (const auto &c : cases) {
        // The two rounds that recall leave the cart empty, so it is filled again; without items no
        // question would be asked.
        cart.setQuantity(QStringLiteral("p7"), 2);
        load();
        dialogs.setAnswers(QList<ConfirmAnswer>{c.answer});
        await(screen.recallNow(ids[c.recall]));
        EXPECT_EQ(recalled.size(), c.recalls) << int(c.answer);
        EXPECT_EQ(screen.heldSales().size(), c.heldCarts) << int(c.answer);
        // The cart is empty even after a recall, because the recalled lines go out only in the
        // signal and nothing here puts them into the cart.
        EXPECT_EQ(cart.isEmpty(), c.answer != ConfirmAnswer::dismissed) << int(c.answer);
    }
    ASSERT_EQ(dialogs.asked.size(), 3);
    const ConfirmRequest &asked = dialogs.asked.first();
    EXPECT_TRUE(asked.body.startsWith(
        QStringLiteral("The cart holds 2 items. Hold it to recall later, or replace it with \"")));
    EXPECT_EQ(asked.confirmLabel, QStringLiteral("Hold and recall"));
    EXPECT_EQ(asked.alternativeLabel, QStringLiteral("Replace"));
    EXPECT_EQ(asked.cancelLabel, QStringLiteral("Cancel"));

    // The cart held on the way is the one left, and recalls in its turn without a question.
    ASSERT_EQ(screen.heldSales().size(), 1);
    // Two of p7 at 300 each, which tells the cart held in the confirmed round from the original
    // two.
    EXPECT_EQ(screen.heldSales().first().totalMinor, 600);
    // The cart is empty now, so the count of questions stays at three while the recalls go from
    // two to three.
    await(screen.recallNow(screen.heldSales().first().id));
    EXPECT_EQ(dialogs.asked.size(), 3);
    EXPECT_EQ(recalled.size(), 3);
}

TEST_F(HeldSalesTest, DeletingAsksFirst)
{
    const QString id = hold("amy", 1250);
    load();
    const QString label = screen.heldSales().first().label;

    // The answers are used in order: the first removal is refused and leaves the row, the second
    // is confirmed and deletes it.
    dialogs.setAnswers({false, true});
    await(screen.removeNow(id));
    EXPECT_EQ(screen.rows().size(), 1);
    await(screen.removeNow(id));
    EXPECT_TRUE(screen.rows().isEmpty());
    // The refusal is not remembered; the second attempt asks again.
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked.first(),
        (ConfirmRequest{.title = QStringLiteral("Delete held sale?"),
            .body = QStringLiteral("Remove \"%1\" (USD 12.50)?").arg(label),
            .cancelLabel = QStringLiteral("Cancel"),
            .confirmLabel = QStringLiteral("Delete")}));
}

TEST(HeldSalesWhenTest, IsTheLocalDateAndTime)
{
    // The tests run in Africa/Harare, two hours ahead of UTC.
    const QDateTime lastMinuteOfJanuary(QDate(2026, 1, 31), QTime(21, 59), Qt::UTC);
    // 21:59 UTC is 23:59 in Harare, the last minute that still falls on the same date.
    EXPECT_EQ(
        HeldSalesController::formatWhen(lastMinuteOfJanuary), QStringLiteral("2026-01-31 23:59"));
    // One-digit months, days and hours are padded with a zero: 07:05 UTC becomes 09:05 on
    // 2026-03-07.
    EXPECT_EQ(HeldSalesController::formatWhen(QDateTime(QDate(2026, 3, 7), QTime(7, 5), Qt::UTC)),
        QStringLiteral("2026-03-07 09:05"));
}

} // namespace
