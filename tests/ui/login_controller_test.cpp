// The cashier sign-in's logic: who may be chosen, the PIN from the pad and the keyboard, the
// check, the cashier refresh and the confirmed reset.

#include "canned_http_server.h"
#include "data/outbox_writer.h"
#include "data/row_writer.h"
#include "screen_driver.h"
#include "screens/login_controller.h"
#include "scripted_dialog_host.h"

#include <QSignalSpy>
#include <botan/auto_rng.h>
#include <botan/bcrypt.h>

namespace {

using Stage = AppState::TerminalStage;

// Each call draws a new salt, so two employees with the same PIN still have different hashes.
QString bcrypt(const char *pin)
{
    Botan::AutoSeeded_RNG rng;
    return QString::fromStdString(Botan::generate_bcrypt(pin, rng, 4)); // cheap, still bcrypt
}

// A bootstrap reply whose only content is these employees.
QByteArray bootstrapWith(const QStringList &cashierIds)
{
    // The hash is only a placeholder, so nobody from such a reply can sign in with a PIN; the
    // tests that use it look at the list alone. The id doubles as the full name.
    Json employees = Json::array();
    for (const QString &id : cashierIds)
        employees.push_back({{"id", toStd(id)}, {"fullName", toStd(id)}, {"role", "CASHIER"},
            {"pinHash", "$2b$04$unused"}});
    const Json reply{{"products", Json::array()}, {"stock", Json::array()},
        {"employees", employees}, {"currencies", Json::array()}};
    return QByteArray::fromStdString(reply.dump());
}

// Keeps the order of the list, so comparisons check the order of the cashiers too.
QStringList ids(const QVariantList &cashiers)
{
    QStringList list;
    for (const QVariant &cashier : cashiers)
        list << cashier.toMap().value(QStringLiteral("id")).toString();
    return list;
}

// An activated terminal whose employees are written straight into its database. Employees have to
// be added before startedScreen() to be in the list it loads.
class LoginControllerTest : public testing::Test
{
protected:
    // Loads the stored credentials, without which the terminal would not count as activated.
    void SetUp() override { await(terminal.session.load()); }

    // The id is used as the full name too, which is why the signed-in cashier's name is later
    // compared with "amy".
    void addEmployee(const char *id, const char *role, const char *pin = "1111")
    {
        await(terminal.database.run(
            [row = PartialEmployee{.id = QString::fromUtf8(id),
                 .fullName = QString::fromUtf8(id),
                 .role = QString::fromUtf8(role),
                 .pinHash = bcrypt(pin)}](SQLite::Database &db) { insertRow(db, row); }));
    }

    // A controller that has loaded its cashiers.
    std::unique_ptr<LoginController> startedScreen()
    {
        auto screen = std::make_unique<LoginController>(terminal.state);
        screen->setNotices(&notices);
        screen->setDialogs(&dialogs);
        // The spy is attached before start(), so a signal sent early is not missed.
        QSignalSpy loaded(screen.get(), &LoginController::cashiersChanged);
        screen->start();
        // Waits for the signal and not for a filled list, so this also works when there are no
        // cashiers at all.
        EXPECT_TRUE(waitUntil([&] { return loaded.count() > 0; }));
        return screen;
    }

    // Presses the pad one digit at a time. With a cashier selected the fourth digit starts the
    // check, so after four digits this returns while the check is still running.
    void typePin(LoginController &screen, const char *pin)
    {
        for (const char *d = pin; *d; ++d)
            screen.appendDigit(QString(QLatin1Char(*d)));
    }

    CannedHttpServer server;
    UiTerminal terminal{server.url(QStringLiteral("/api")), enrolledCredentials()};
    NoticeQueue notices;
    ScriptedDialogHost dialogs;
};

TEST_F(LoginControllerTest, OffersOnlyCashiersInTableOrderAndSelectsTheFirst)
{
    // Zed is added before amy, so the expected order cannot come from sorting by name. The
    // supervisor and the manager between them must leave no gap, as the second cashier is chosen
    // by index 1.
    addEmployee("zed", "CASHIER");
    addEmployee("sup", "SUPERVISOR");
    addEmployee("amy", "CASHIER");
    addEmployee("boss", "MANAGER");
    const auto screen = startedScreen();
    EXPECT_EQ(ids(screen->cashiers()), QStringList({"zed", "amy"}));
    EXPECT_EQ(screen->selectedCashierId(), QStringLiteral("zed"));
    screen->select(1);
    EXPECT_EQ(screen->selectedCashierId(), QStringLiteral("amy"));
}

TEST_F(LoginControllerTest, WithoutCashiersNothingCanBeSignedIn)
{
    addEmployee("sup", "SUPERVISOR");
    const auto screen = startedScreen();
    EXPECT_TRUE(screen->cashiers().isEmpty());
    // An index of -1 means that nobody is selected.
    EXPECT_EQ(screen->selectedIndex(), -1);
    // A full PIN would normally start the check by itself; without a cashier neither it nor the
    // Enter key does.
    typePin(*screen, "1111");
    EXPECT_FALSE(screen->canSignIn());
    EXPECT_FALSE(screen->signingIn());
    screen->pressKey(Qt::Key_Enter, false);
    EXPECT_FALSE(screen->signingIn());
}

TEST_F(LoginControllerTest, FourthDigitSignsInAndInputWaitsForTheCheck)
{
    addEmployee("amy", "CASHIER", "1234");
    const auto screen = startedScreen();
    typePin(*screen, "123");
    EXPECT_FALSE(screen->signingIn());
    screen->pressKey(Qt::Key_Return, false); // three digits: nothing
    EXPECT_FALSE(screen->signingIn());
    screen->appendDigit(QStringLiteral("4"));
    // Already true when appendDigit returns, which closes the pad before another key can be
    // handled.
    EXPECT_TRUE(screen->signingIn());
    // Both inputs arrive during the check and are ignored, so the PIN is neither extended nor
    // shortened.
    screen->pressKey(Qt::Key_5, false);
    screen->backspace();
    EXPECT_EQ(screen->pin(), QStringLiteral("1234"));
    ASSERT_TRUE(waitUntil([&] { return terminal.state.stage() == Stage::ready; }));
    EXPECT_EQ(terminal.state.cashierName(), QStringLiteral("amy"));
    EXPECT_EQ(screen->pin(), QStringLiteral("1234")); // the dots stay until the screen goes
}

TEST_F(LoginControllerTest, WrongPinEmptiesThePadAndShakesItOnce)
{
    // There are two cashiers, and the second is selected, so a selection that fell back to the
    // first after the failure would be noticed.
    addEmployee("zed", "CASHIER", "1234");
    addEmployee("amy", "CASHIER", "1234");
    const auto screen = startedScreen();
    screen->select(1);
    QSignalSpy shakes(screen.get(), &LoginController::shake);
    typePin(*screen, "9999");
    // The end of the check is waited for; only then are the pad and the message looked at.
    ASSERT_TRUE(waitUntil([&] { return !screen->signingIn(); }));
    EXPECT_EQ(screen->pin(), QString());
    EXPECT_EQ(shakes.count(), 1);
    EXPECT_EQ(terminal.state.errorText(), QStringLiteral("Invalid PIN"));
    EXPECT_EQ(screen->selectedCashierId(), QStringLiteral("amy"));

    screen->appendDigit(QStringLiteral("1")); // the message stays while the next PIN is typed
    EXPECT_EQ(terminal.state.errorText(), QStringLiteral("Invalid PIN"));
    typePin(*screen, "234"); // and goes when the next check starts
    // Read without waiting: the fourth digit clears the message at once, before the new check has
    // a result.
    EXPECT_EQ(terminal.state.errorMessage(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return terminal.state.stage() == Stage::ready; }));
}

TEST_F(LoginControllerTest, FifthWrongPinLocksThePadWithACountdown)
{
    addEmployee("amy", "CASHIER", "1234");
    // The throttle reads this variable as its clock, so the test moves time forward by hand
    // instead of waiting half a minute.
    SteadyTime now = steadyClock();
    terminal.pinThrottle.setSteadyClock([&now] { return now; });
    const auto screen = startedScreen();
    // The lock is checked before each try, so it must still be open after four wrong PINs and
    // close only after the fifth.
    for (int round = 0; round < 5; ++round) {
        EXPECT_FALSE(screen->pinLocked()) << round;
        typePin(*screen, "9999");
        ASSERT_TRUE(waitUntil([&] { return !screen->signingIn(); }));
    }
    ASSERT_TRUE(waitUntil([&] { return screen->pinLocked(); }));
    EXPECT_EQ(screen->pinLockText(), QStringLiteral("Too many wrong PINs. Try again in 0:30."));
    // Even the right PIN is refused now, because its digits never get into the pad.
    typePin(*screen, "1234"); // the pad takes nothing while locked
    EXPECT_EQ(screen->pin(), QString());
    EXPECT_FALSE(screen->canSignIn());

    // 29 of the 30 seconds are over, so one is left for the new screen to find.
    now += std::chrono::seconds(29);
    const auto reopened = startedScreen(); // a restart finds the lock where it was
    ASSERT_TRUE(waitUntil([&] { return reopened->pinLocked(); }));
    // Half a second is left, and the text rounds up to 0:01, so it does not show zero while the
    // pad is still locked.
    now += std::chrono::milliseconds(500);
    EXPECT_EQ(reopened->pinLockText(), QStringLiteral("Too many wrong PINs. Try again in 0:01."));
    // 30.5 seconds have now passed in total, so the lock is over.
    now += std::chrono::seconds(1);
    ASSERT_TRUE(waitUntil([&] { return !reopened->pinLocked(); })); // the countdown ends it
    typePin(*reopened, "1234");
    ASSERT_TRUE(waitUntil([&] { return terminal.state.stage() == Stage::ready; }));
}

TEST_F(LoginControllerTest, KeyboardDigitsBackspaceAndRepeats)
{
    addEmployee("amy", "CASHIER");
    const auto screen = startedScreen();
    // `used` is what pressKey returns, and `pin` is the pad's content afterwards.
    struct Case {
        int key;
        bool repeat;
        bool used;
        const char *pin;
    };
    // The cases run in order on one pad, each starting from the PIN the previous one left. There
    // are never more than two digits, so no check starts. Backspace counts as used even when the
    // pad is already empty.
    const Case cases[] = {
        {Qt::Key_7, false, true, "7"},
        {Qt::Key_8, true, false, "7"}, // a held key repeats: only the first press counts
        {Qt::Key_A, false, false, "7"},
        {Qt::Key_Space, false, false, "7"},
        {Qt::Key_0, false, true, "70"},
        {Qt::Key_Backspace, false, true, "7"},
        {Qt::Key_Backspace, false, true, ""},
        {Qt::Key_Backspace, false, true, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(screen->pressKey(c.key, c.repeat), c.used) << c.key;
        EXPECT_EQ(screen->pin(), QString::fromUtf8(c.pin)) << c.key;
    }
}

TEST_F(LoginControllerTest, RefreshKeepsTheSelectionWhileItExists)
{
    addEmployee("zed", "CASHIER");
    addEmployee("amy", "CASHIER");
    const auto screen = startedScreen();
    // Amy is not the first cashier, so keeping her differs from simply selecting the first again.
    screen->select(1);

    // The reply replaces the whole list: zed is missing from it and disappears. Amy is in it, so
    // she stays selected.
    server.setReply({.body = bootstrapWith({"new", "amy"})});
    screen->refreshCashiers();
    EXPECT_TRUE(screen->refreshing());
    ASSERT_TRUE(waitUntil([&] { return !screen->refreshing(); }));
    EXPECT_EQ(ids(screen->cashiers()), QStringList({"new", "amy"}));
    EXPECT_EQ(screen->selectedCashierId(), QStringLiteral("amy"));
    EXPECT_EQ(notices.current(), QStringLiteral("Cashier list updated"));

    // Amy is no longer in the list, so the selection falls back to the first cashier, kim.
    server.setReply({.body = bootstrapWith({"kim", "lee"})});
    screen->refreshCashiers();
    ASSERT_TRUE(waitUntil([&] { return !screen->refreshing(); }));
    EXPECT_EQ(screen->selectedCashierId(), QStringLiteral("kim"));
}

TEST_F(LoginControllerTest, FailedRefreshShowsTheStatesMessage)
{
    addEmployee("amy", "CASHIER");
    const auto screen = startedScreen();
    // The server's error leaves the cashiers already stored as they are, so signing in remains
    // possible.
    server.setReply({.status = 500, .body = "{}"});
    screen->refreshCashiers();
    ASSERT_TRUE(waitUntil([&] { return !screen->refreshing(); }));
    EXPECT_FALSE(terminal.state.errorText().isEmpty());
    // The notice repeats the state's own message, so the two cannot tell the cashier different
    // things.
    EXPECT_EQ(notices.current(), terminal.state.errorText());
    EXPECT_EQ(ids(screen->cashiers()), QStringList({"amy"}));
}

TEST_F(LoginControllerTest, ResetQuestionNamesTheStoreAndTheUnsentEvents)
{
    const QString body = QStringLiteral(
        "This will unbind this computer from Harare CBD, clear the local catalog, staff PINs, "
        "sales cache, and pending sync queue. Only continue if all offline sales have already "
        "synced.");
    // The question is built by a static function from the store's name and the number of unsent
    // events, so its wording is checked without opening a dialog. With no unsent events nothing
    // follows the main text.
    const ConfirmRequest none = LoginController::resetQuestion(QStringLiteral("Harare CBD"), 0);
    EXPECT_EQ(none,
        (ConfirmRequest{QStringLiteral("Reset this terminal?"), body, QStringLiteral("Cancel"),
            QStringLiteral("Reset terminal")}));
    // Without a store name the sentence says "the current store" and does not leave a gap.
    EXPECT_TRUE(LoginController::resetQuestion({}, 0).body.contains(u"from the current store,"));
    // One event and several are worded differently: "1 event has", "3 events have".
    EXPECT_TRUE(LoginController::resetQuestion({}, 1).body.endsWith(
        u"\n\n1 event has not been sent to the back office yet and will be lost."));
    EXPECT_TRUE(LoginController::resetQuestion({}, 3).body.endsWith(
        u"\n\n3 events have not been sent to the back office yet and will be lost."));
}

TEST_F(LoginControllerTest, ResetHappensOnlyWhenConfirmedAndApproved)
{
    // Two unsent events, for the question to count and for the reset to delete.
    await(terminal.database.transaction([](SQLite::Database &db) {
        for (int i = 0; i < 2; ++i)
            insertOutboxEvent(
                db, "SALE_COMPLETED", Json::object(), QDateTime::currentDateTimeUtc());
    }));
    const auto screen = startedScreen();
    screen->resetTerminal();
    ASSERT_TRUE(waitUntil([&] { return dialogs.asked.size() == 1; }));
    EXPECT_TRUE(dialogs.asked.first().body.contains(u"2 events have not been sent"));
    // Something that does not happen cannot be waited for, so a reset started by mistake gets a
    // moment to show itself.
    QTest::qWait(50);
    // The state was never initialised in this test, so loading is simply the stage it began in.
    EXPECT_EQ(terminal.state.stage(), Stage::loading); // nothing happened
    EXPECT_TRUE(terminal.session.isActivated());

    // Confirmed, but nobody on this terminal can approve: the manager resets from the hub.
    ScriptedDialogHost yes({true});
    // Every attempt gets a dialog host of its own, so its counts start at zero.
    screen->setDialogs(&yes);
    screen->resetTerminal();
    ASSERT_TRUE(waitUntil([&] { return notices.current().startsWith(u"No supervisor"); }));
    // With no supervisor on the terminal the reset stops before asking for an approval that nobody
    // could give.
    EXPECT_EQ(yes.approvalsAsked, 0);

    // Added while the screen is already open: who can approve is looked up at each reset, not when
    // the screen starts.
    addEmployee("sue", "SUPERVISOR", "2468");
    // The question is confirmed, but no approval is scripted, which stands for the supervisor
    // closing the approval dialog.
    ScriptedDialogHost cancelled({true});
    screen->setDialogs(&cancelled);
    screen->resetTerminal();
    ASSERT_TRUE(waitUntil([&] { return cancelled.approvalsAsked == 1; }));
    QTest::qWait(50);
    EXPECT_TRUE(terminal.session.isActivated()); // the supervisor cancelled

    ScriptedDialogHost approved({true});
    // The approval names the supervisor, and the audit entry below must carry the same id.
    approved.approvals = {Employee{.id = QStringLiteral("sue"), .fullName = QStringLiteral("sue")}};
    screen->setDialogs(&approved);
    screen->resetTerminal();
    ASSERT_TRUE(waitUntil([&] { return terminal.state.stage() == Stage::needsActivation; }));
    // The entry is read after the reset, so the trail has to survive it. value(0) gives an empty
    // entry when there is none, so the check fails instead of reading past the end.
    EXPECT_EQ(await(terminal.auditTrail.entries()).value(0).approver, QStringLiteral("sue"));
    EXPECT_FALSE(terminal.session.isActivated());
    // Both events went with the reset, as the question had warned.
    EXPECT_EQ(await(terminal.database.pendingOutboxCount()), 0);
}

} // namespace
