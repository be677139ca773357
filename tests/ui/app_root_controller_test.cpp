// The root's logic: the screen of each stage, and the update offer after the first frame.

#include "canned_http_server.h"
#include "screen_driver.h"
#include "screens/app_root_controller.h"
#include "scripted_dialog_host.h"

#include <QDesktopServices>

namespace {

using Stage = AppState::TerminalStage;

TEST(AppRootControllerTest, EveryStageHasItsScreen)
{
    const std::pair<Stage, const char *> cases[] = {
        {Stage::loading, "loading"},
        {Stage::needsActivation, "activation"},
        {Stage::needsLogin, "login"},
        {Stage::ready, "shell"},
        {Stage::managerLogin, "managerLogin"},
        {Stage::managerHub, "managerHub"},
    };
    for (const auto &[stage, screen] : cases)
        EXPECT_EQ(AppRootController::screenFor(stage), QString::fromUtf8(screen));
}

// A disk running low, found at start before there is a window and again at sign-in, shows in
// the window's notices whichever screen is up.
TEST(AppRootControllerTest, TheTerminalsWarningsBecomeTheWindowsNotices)
{
    CannedHttpServer server;
    UiTerminal terminal(server.url(QStringLiteral("/api")), enrolledCredentials());
    terminal.startWithPrintingOff();
    addEmployee(terminal.database, "amy", "CASHIER", "1234");
    PosTerminalSettings settings = terminal.settingsStore.settings();
    settings.lowDiskWarningMb = kMaxLowDiskWarningMb; // more than any disk holds
    terminal.settingsStore.update(settings);
    await(terminal.state.init());

    AppRootController root(terminal.state, {});
    NoticeQueue notices;
    root.setNotices(&notices);
    EXPECT_TRUE(notices.current().startsWith(QStringLiteral("Only ")));
    ASSERT_TRUE(await(terminal.state.loginWithPin(QStringLiteral("amy"), QStringLiteral("1234"))));
    EXPECT_EQ(takeNotices(notices).size(), 2);
}

// Takes the URLs the terminal asks the desktop to open.
class Browser : public QObject
{
    Q_OBJECT

public:
    Browser() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open"); }
    ~Browser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

class UpdateOfferTest : public testing::Test
{
protected:
    // Shows the first frame (twice: only the first counts) and waits for the check to end.
    void showFirstFrame(const QByteArray &manifest)
    {
        server.setReply({.body = manifest});
        AppRootController root(terminal.state, {.downloadsOrigin = server.url()});
        root.setDialogs(&dialogs);
        root.frameShown();
        root.frameShown();
        ASSERT_TRUE(waitUntil([&] { return !server.requests().isEmpty(); }));
        QTest::qWait(100);
    }

    CannedHttpServer server;
    UiTerminal terminal{server.url(QStringLiteral("/api"))};
    ScriptedDialogHost dialogs;
    Browser browser;
};

TEST_F(UpdateOfferTest, NewerVersionIsOfferedOnceAndOpensTheDownloadsPage)
{
    dialogs.setAnswers({true});
    showFirstFrame(R"({"pos":{"version":"1.10.0","notes":"Faster checkout."}})");
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first(),
        (ConfirmRequest{QStringLiteral("Update available"),
            QStringLiteral("Version 1.10.0 is ready.\n\nFaster checkout."), QStringLiteral("Later"),
            QStringLiteral("Open downloads page")}));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, QByteArray("/downloads/versions.json"));
    EXPECT_EQ(browser.opened, QList<QUrl>({server.url(QStringLiteral("/downloads"))}));
}

TEST_F(UpdateOfferTest, LaterOpensNothingAndTheSameVersionOffersNothing)
{
    showFirstFrame(R"({"pos":{"version":"2.0"}})"); // the script answers "Later"
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first().body, QStringLiteral("Version 2.0 is ready."));
    EXPECT_TRUE(browser.opened.isEmpty());

    dialogs.asked.clear();
    showFirstFrame(R"({"pos":{"version":"1.0.0+7"}})"); // what runs is 1.0.0
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

} // namespace

#include "app_root_controller_test.moc"
