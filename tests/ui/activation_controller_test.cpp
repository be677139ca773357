// The activation screen's logic: what the code field accepts, the form check before anything is
// sent, the banner and when it goes, and the progress of one enrolment.

#include "canned_http_server.h"
#include "screen_driver.h"
#include "screens/activation_controller.h"
#include "utils/api_errors.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Answers both the activation and the bootstrap that follows it.
const QByteArray kEnrolmentReply = R"({"terminalToken":"tok","tenantId":"ten","branchId":"b1",)"
                                   R"("terminalId":"t1","store":{"name":"Harare CBD"},)"
                                   R"("products":[],"stock":[],"employees":[],"currencies":[]})";

// Member order matters: the terminal needs the server's address and the controller needs the
// terminal's state. Destruction runs in reverse, so the controller goes first and ~UiTerminal lets
// running work end while the server still exists.
class ActivationControllerTest : public testing::Test
{
protected:
    CannedHttpServer server;
    UiTerminal terminal{server.url(QStringLiteral("/api"))};
    ActivationController controller{terminal.state};
};

// The limit counts digits, not characters: "12 34 56" is eight characters long yet keeps all six
// digits, while "1234567" loses its 7.
TEST_F(ActivationControllerTest, FieldKeepsTheFirstSixDigitsOfWhatIsTypedOrPasted)
{
    const std::pair<const char *, const char *> cases[] = {
        {"12a3", "123"},
        {" 482913 ", "482913"},
        {"1234567", "123456"},
        {"abc-", ""},
        {"12 34 56", "123456"},
    };
    // One controller serves all the cases, so this also shows that an edit replaces the earlier
    // code rather than adding to it.
    for (const auto &[typed, kept] : cases) {
        controller.edit(QString::fromUtf8(typed));
        EXPECT_EQ(controller.code(), QString::fromUtf8(kept)) << typed;
    }
}

// An empty field and a code that is too short get different messages, and neither leaves the
// controller busy.
TEST_F(ActivationControllerTest, MalformedCodesAreExplainedAndNeverSent)
{
    controller.submit();
    EXPECT_EQ(
        controller.bannerMessage(), QStringLiteral("Please enter your Store Activation Code."));
    controller.edit(QStringLiteral("12345"));
    EXPECT_TRUE(controller.bannerMessage().isEmpty()); // editing removes the message
    controller.submit();
    EXPECT_EQ(controller.bannerMessage(), activationHint());
    EXPECT_FALSE(controller.busy());
    // Gives the event loop time to deliver a request sent by mistake; without the wait the empty
    // list would prove nothing.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ActivationControllerTest, EditingAfterAServerFailureRemovesItsMessage)
{
    server.setReply(
        {.status = 401, .body = R"({"message":"Invalid or already-used activation code"})"});
    controller.edit(QStringLiteral("123456"));
    controller.submit();
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }));
    EXPECT_FALSE(controller.bannerMessage().isEmpty());
    EXPECT_EQ(controller.bannerMessage(), terminal.state.errorText());

    // The banner here shows the state's own error, so the edit has to clear that too. Five digits
    // are enough: the message goes before the code is complete again.
    controller.edit(QStringLiteral("12345"));
    EXPECT_TRUE(controller.bannerMessage().isEmpty());
    EXPECT_EQ(terminal.state.errorMessage(), std::nullopt);
}

TEST_F(ActivationControllerTest, ProgressFollowsThePhaseUntilTheTerminalIsEnrolled)
{
    // The delay keeps both phases on show long enough for the polling below to see them. The same
    // body answers both requests, as it holds the enrolment and the catalog arrays.
    server.setReply({.body = kEnrolmentReply, .delay = 300ms});
    controller.edit(QStringLiteral(" 482913 "));
    controller.submit();
    // No event loop has run since submit(), so the busy flag and the first phase must be set
    // before it returns.
    EXPECT_TRUE(controller.busy());
    EXPECT_EQ(controller.activateLabel(), QStringLiteral("Setting up…"));
    EXPECT_EQ(controller.progressText(), QStringLiteral("Verifying your store code…"));
    ASSERT_TRUE(waitUntil([&] {
        return controller.progressText() == "Downloading your catalog and staff profiles…";
    }));
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }));
    EXPECT_TRUE(controller.progressText().isEmpty());
    EXPECT_EQ(terminal.state.stage(), AppState::TerminalStage::needsLogin);
    ASSERT_FALSE(server.requests().isEmpty());
    // The first request is the activation, the bootstrap comes after it; the spaces typed around
    // the code are not sent.
    EXPECT_EQ(server.requests().first().body, QByteArray(R"({"code":"482913"})"));
}

// A code the back office took, then a catalog that could not be stored: the terminal holds its
// enrolment, so the catalog is fetched again with it and no second code is needed.
TEST_F(ActivationControllerTest, AFailedDownloadIsFetchedAgainWithTheEnrolmentHeld)
{
    EXPECT_FALSE(controller.canRestore());
    // The token and ids are enough for the activation, so the attempt fails at its second step,
    // with the enrolment already held.
    server.setReply({.body = R"({"terminalToken":"tok","tenantId":"ten","branchId":"b1",)"
                             R"("terminalId":"t1"})"}); // the bootstrap lacks its arrays
    controller.edit(QStringLiteral("123456"));
    controller.submit();
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }));
    EXPECT_FALSE(controller.bannerMessage().isEmpty());
    ASSERT_TRUE(controller.canRestore());

    server.setReply({.body = kEnrolmentReply});
    // Counted before the restore, so that exactly one more request, the bootstrap, shows the code
    // was not sent a second time.
    const qsizetype asked = server.requests().size();
    controller.restore();
    EXPECT_TRUE(controller.busy());
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }));
    EXPECT_EQ(terminal.state.stage(), AppState::TerminalStage::needsLogin);
    EXPECT_TRUE(controller.bannerMessage().isEmpty());
    ASSERT_EQ(server.requests().size(), asked + 1);
    EXPECT_EQ(server.requests().last().path, "/api/sync/bootstrap");
}

TEST_F(ActivationControllerTest, ManagerSignInWaitsForTheAttemptToEnd)
{
    // The delay keeps the attempt running while the first openManagerLogin() is made, which must
    // leave the stage alone. The failed attempt then ends, and the same call goes through.
    server.setReply({.status = 500, .body = "{}", .delay = 200ms});
    controller.edit(QStringLiteral("123456"));
    controller.submit();
    controller.openManagerLogin();
    EXPECT_NE(terminal.state.stage(), AppState::TerminalStage::managerLogin);
    ASSERT_TRUE(waitUntil([&] { return !controller.busy(); }));
    controller.openManagerLogin();
    EXPECT_EQ(terminal.state.stage(), AppState::TerminalStage::managerLogin);
}

TEST_F(ActivationControllerTest, ScreenThatGoesDuringTheAttemptIsLeftAlone)
{
    server.setReply({.body = kEnrolmentReply, .delay = 100ms});
    auto *screen = new ActivationController(terminal.state);
    screen->edit(QStringLiteral("123456"));
    screen->submit();
    // Deleted before the event loop has run, so the reply arrives with the controller gone. The
    // enrolment belongs to the terminal's state and must still reach needsLogin without touching
    // the dead screen.
    delete screen;
    ASSERT_TRUE(
        waitUntil([&] { return terminal.state.stage() == AppState::TerminalStage::needsLogin; }));
}

} // namespace
