// The cashier shell's logic: badges, header texts, connectivity, sections, the theme, sign-out
// and the hand-over of a recalled cart.

#include "canned_http_server.h"
#include "data/outbox_writer.h"
#include "data/row_writer.h"
#include "sandbox_process.h"
#include "screen_driver.h"
#include "screens/pos_terminal_shell_controller.h"
#include "screens/sync_queue_controller.h"

#include <QSettings>
#include <QSignalSpy>
#include <botan/auto_rng.h>
#include <botan/bcrypt.h>

namespace {

// Makes the PIN's hash afresh on each call. bcrypt salts every hash, so two calls give different
// strings and only a PIN check can match them. Its work doubles with each step of the factor; 4,
// the lowest bcrypt allows, keeps the tests quick.
QString bcryptOf1234()
{
    Botan::AutoSeeded_RNG rng;
    return QString::fromStdString(Botan::generate_bcrypt("1234", rng, 4));
}

using Reachability = QNetworkInformation::Reachability;

class ShellControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The settings outlive a test, and the terminal is built before SetUp runs. Clearing alone
        // would leave values the store may already hold, so the store is loaded again afterwards.
        QSettings().clear();
        terminal.state.settingsStore().load();
        await(terminal.session.load());
    }

    // Writes the events in one transaction, so a count sees none of them or all of them.
    void addPendingEvents(int count)
    {
        await(terminal.database.transaction([count](SQLite::Database &db) {
            for (int i = 0; i < count; ++i)
                insertOutboxEvent(
                    db, "SALE_COMPLETED", Json::object(), QDateTime::currentDateTimeUtc());
        }));
    }

    // Each held sale carries the cashier's id, which is what lets a test tell one cashier's badge
    // from another's.
    void addHeldSales(const char *cashierId, int count)
    {
        for (int i = 0; i < count; ++i) {
            await(terminal.repository.holdSale({.cashierId = QString::fromUtf8(cashierId),
                .currencyCode = QStringLiteral("USD"),
                .lines = {{.productId = QStringLiteral("p1"), .quantity = 1}}}));
        }
    }

    // Only adds the employee: nobody is signed in until the test also calls loginWithPin with
    // "amy" and "1234".
    void signIn()
    {
        // The capture computes the hash here, before the job is handed to the database, so the
        // slow part is not done inside the job.
        await(terminal.database.run([hash = bcryptOf1234()](SQLite::Database &db) {
            insertRow(db,
                PartialEmployee{.id = QStringLiteral("amy"),
                    .fullName = QStringLiteral("Amy Moyo"),
                    .role = QStringLiteral("CASHIER"),
                    .pinHash = hash});
        }));
    }

    // Declared before the terminal, which needs its URL when built. Members are destroyed in
    // reverse order, so the server also outlives the terminal.
    CannedHttpServer server;
    UiTerminal terminal{
        server.url(QStringLiteral("/api")), enrolledCredentials(QStringLiteral("Harare CBD"))};
};

TEST(ShellBadgeTest, CountsUpToNineThenNinePlus)
{
    // 9 is the last count shown as itself and 10 the first shown as "9+"; zero gives an empty
    // text.
    const std::pair<qint64, const char *> cases[]
        = {{0, ""}, {1, "1"}, {9, "9"}, {10, "9+"}, {250, "9+"}};
    for (const auto &[count, text] : cases)
        EXPECT_EQ(PosTerminalShellController::badgeText(count), QString::fromUtf8(text)) << count;
}

TEST(ShellOnlineTest, OnlyAKnownDisconnectionIsOffline)
{
    // Unknown counts as online too: a platform that cannot tell must not make the shell claim
    // there is no network.
    EXPECT_FALSE(PosTerminalShellController::isOnline(Reachability::Disconnected));
    for (const Reachability r :
        {Reachability::Unknown, Reachability::Local, Reachability::Site, Reachability::Online})
        EXPECT_TRUE(PosTerminalShellController::isOnline(r));
}

TEST_F(ShellControllerTest, BadgesShowThePendingEventsAndTheCashiersHeldSales)
{
    addPendingEvents(10);
    // Nine is the largest count shown in full. Were Bob's two counted as well, the held count
    // would be 11 and the wait below would never see 9.
    addHeldSales("amy", 9);
    addHeldSales("bob", 2);
    signIn();
    ASSERT_TRUE(await(terminal.state.loginWithPin(QStringLiteral("amy"), QStringLiteral("1234"))));
    // A drain sends pending events, so the worker is stopped before the shell counts the ten.
    terminal.syncWorker.dispose();

    PosTerminalShellController shell(terminal.state);
    EXPECT_TRUE(shell.badges().isEmpty()); // nothing is counted before the start
    shell.start();
    // The counts arrive some time after start(). Only the held count is waited for, so the check
    // that follows also needs the pending count to be there by then.
    ASSERT_TRUE(waitUntil([&] { return shell.heldCount() == 9; }));
    EXPECT_EQ(shell.badges(),
        (QVariantMap{{QStringLiteral("sync"), QStringLiteral("9+")},
            {QStringLiteral("held"), QStringLiteral("9")}}));
}

TEST_F(ShellControllerTest, SelectingASectionRefreshesItsCountEvenWhenShown)
{
    PosTerminalShellController shell(terminal.state);
    QSignalSpy sectionChanges(&shell, &PosTerminalShellController::sectionChanged);
    EXPECT_EQ(shell.sectionKey(), QStringLiteral("sale"));
    shell.selectSection(QStringLiteral("sync"));
    EXPECT_EQ(shell.sectionKey(), QStringLiteral("sync"));
    addPendingEvents(3);
    // "sync" is already the section, so this emits no second sectionChanged, yet it must count
    // again to find the three events added since.
    shell.selectSection(QStringLiteral("sync"));
    ASSERT_TRUE(waitUntil([&] { return shell.pendingCount() == 3; }));
    EXPECT_EQ(sectionChanges.count(), 1);
    // An unknown key is ignored and the current section stays.
    shell.selectSection(QStringLiteral("nowhere"));
    EXPECT_EQ(shell.sectionKey(), QStringLiteral("sync"));
}

TEST_F(ShellControllerTest, HeaderNamesTheStoreAndTheCashier)
{
    struct Case {
        QHash<QString, QString> stored;
        const char *header;
    };
    // With only a company name stored, that name stands for the store; with nothing stored, the
    // header says "Register". Nobody is signed in to these terminals, hence the plain "Cashier".
    const Case cases[] = {
        {enrolledCredentials(QStringLiteral("Harare CBD")),
            "Store: Harare CBD  |  Cashier: Cashier"},
        {{{QStringLiteral("orvane.companyName"), QStringLiteral("Mukuvisi")}},
            "Store: Mukuvisi  |  Cashier: Cashier"},
        {{}, "Store: Register  |  Cashier: Cashier"},
    };
    for (const Case &c : cases) {
        UiTerminal other(server.url(QStringLiteral("/api")), c.stored);
        await(other.session.load());
        EXPECT_EQ(
            PosTerminalShellController(other.state).headerText(), QString::fromUtf8(c.header));
    }
    signIn();
    ASSERT_TRUE(await(terminal.state.loginWithPin(QStringLiteral("amy"), QStringLiteral("1234"))));
    PosTerminalShellController shell(terminal.state);
    EXPECT_EQ(shell.headerText(), QStringLiteral("Store: Harare CBD  |  Cashier: Amy Moyo"));
}

TEST_F(ShellControllerTest, ConnectivityChangesRedrawOnlyWhenTheyDiffer)
{
    PosTerminalShellController shell(terminal.state);
    QSignalSpy redraws(&shell, &PosTerminalShellController::changed);
    EXPECT_TRUE(shell.online());
    // Repeats the state the shell already has, so it must emit nothing; only the change to false
    // takes the count from 0 to 1.
    shell.updateOnline(true);
    EXPECT_EQ(redraws.count(), 0);
    shell.updateOnline(false);
    EXPECT_FALSE(shell.online());
    EXPECT_EQ(redraws.count(), 1);
}

// A terminal that gives up on a silent back office after three seconds.
struct ImpatientTerminal : TerminalFolder, Terminal {
    // TerminalFolder is the first base, so its folder exists when the database path is built from
    // it and is removed only after the Terminal is gone.
    explicit ImpatientTerminal(const QString &baseUrl)
        : Terminal({.apiBaseUrl = QUrl(baseUrl),
            .databasePath = dir.path() + QStringLiteral("/orvane_pos.sqlite"),
            .secureStore = std::make_unique<MemorySecureStore>(),
            .apiLimits = {.calls = {std::chrono::seconds(3), 1 << 20}}})
    {
    }
};

// The header against the sandbox back office: "Online" while it answers, "Offline" without a
// network, "Server unreachable" once a drain has no answer before the deadline; the sync
// screen's last handshake moves with each drain the back office takes.
TEST(ShellConnectionTest, TheBadgeSaysWhetherTheBackOfficeAnswers)
{
    SandboxProcess sandbox;
    ImpatientTerminal terminal(sandbox.baseUrl());
    await(terminal.state.init());
    await(terminal.state.activate(QStringLiteral("123456")));
    PosTerminalShellController shell(terminal.state);
    // The enrolment's own drain may have shaken hands before the screen reads, or after.
    SyncQueueController syncScreen(terminal.state);
    await(syncScreen.load());
    // Joins the state's key and its text, so one comparison checks both.
    const auto badge = [&] { return shell.connection() + u' ' + shell.connectionText(); };

    // Once this drain is over, the next one is the test's own and its outcome decides the badge.
    ASSERT_TRUE(waitUntil([&] { return !terminal.syncWorker.running(); }))
        << "the drain the enrolment started";
    await(terminal.syncWorker.drain());
    EXPECT_EQ(badge(), QStringLiteral("online Online"));
    const std::optional<QDateTime> firstHandshake = terminal.syncWorker.lastHandshakeAt();
    ASSERT_TRUE(firstHandshake);
    // The test does not call load() again: the screen must follow the drain by itself.
    EXPECT_TRUE(waitUntil([&] {
        return syncScreen.lastSyncText() == SyncQueueController::absoluteTime(*firstHandshake);
    })) << "the screen reads again after every drain";

    shell.updateOnline(false);
    EXPECT_EQ(badge(), QStringLiteral("offline Offline"));
    shell.updateOnline(true);

    // Created after the network is back, so that redraw is not counted as the failed drain's.
    QSignalSpy redraws(&shell, &PosTerminalShellController::changed);
    // One silent connection uses this up: the last drain succeeds without the fault being cleared.
    sandbox.setFaults(R"({"silentSocket": 1})");
    await(terminal.syncWorker.drain());
    EXPECT_EQ(badge(), QStringLiteral("unreachable Server unreachable"));
    EXPECT_GE(redraws.count(), 1);
    shell.updateOnline(false);
    EXPECT_EQ(badge(), QStringLiteral("offline Offline")) << "no network says more";
    shell.updateOnline(true);

    await(terminal.syncWorker.drain());
    EXPECT_EQ(badge(), QStringLiteral("online Online"));
    EXPECT_GT(*terminal.syncWorker.lastHandshakeAt(), *firstHandshake);
}

TEST_F(ShellControllerTest, SidebarAndThemeButtonsSayWhatTheyWillDo)
{
    PosTerminalShellController shell(terminal.state);
    EXPECT_EQ(shell.menuTooltip(), QStringLiteral("Expand menu"));
    shell.toggleSidebar();
    EXPECT_TRUE(shell.sidebarExpanded());
    EXPECT_EQ(shell.menuTooltip(), QStringLiteral("Collapse menu"));

    EXPECT_EQ(shell.themeTooltip(), QStringLiteral("Switch to light mode")); // dark at first
    shell.toggleTheme();
    ASSERT_TRUE(waitUntil([&] { return !shell.darkTheme(); }));
    EXPECT_EQ(shell.themeTooltip(), QStringLiteral("Switch to dark mode"));
    // A second store reads what was saved, which shows that the theme was written and not just
    // kept in memory.
    PosSettingsStore afterRestart;
    afterRestart.load();
    EXPECT_EQ(afterRestart.themeMode(), ThemeMode::light);
}

TEST_F(ShellControllerTest, RecalledCartGoesToTheRegisterOnce)
{
    PosTerminalShellController shell(terminal.state);
    // Starts away from the register, so that the move to "sale" can be seen.
    shell.selectSection(QStringLiteral("held"));
    QSignalSpy recalls(&shell, &PosTerminalShellController::pendingRecallChanged);
    const HeldCartSnapshot cart{
        QStringLiteral("Table 4"), {{.productId = QStringLiteral("p1"), .quantity = 2}}};
    shell.recall(QVariant::fromValue(cart));
    EXPECT_EQ(shell.sectionKey(), QStringLiteral("sale"));
    ASSERT_TRUE(shell.pendingRecallSnapshot());
    EXPECT_EQ(*shell.pendingRecallSnapshot(), cart);
    EXPECT_EQ(shell.pendingRecall().value<HeldCartSnapshot>(), cart);

    shell.recallConsumed();
    EXPECT_FALSE(shell.pendingRecall().isValid());
    // Nothing is pending any more, so this emits nothing: the two signals are the recall and the
    // first recallConsumed().
    shell.recallConsumed();
    EXPECT_EQ(recalls.count(), 2);
}

TEST_F(ShellControllerTest, SignOutReturnsToTheCashierSignIn)
{
    signIn();
    ASSERT_TRUE(await(terminal.state.loginWithPin(QStringLiteral("amy"), QStringLiteral("1234"))));
    PosTerminalShellController shell(terminal.state);
    shell.signOut();
    // Checked without waiting, so signOut() must have changed the stage and dropped the cashier by
    // the time it returns.
    EXPECT_EQ(terminal.state.stage(), AppState::TerminalStage::needsLogin);
    EXPECT_EQ(terminal.state.cashier(), std::nullopt);
}

} // namespace
