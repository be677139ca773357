// The manager sign-in and hub logic: the way back, what is sent, the hub's rows and prices.

#include "canned_http_server.h"
#include "sandbox_process.h"
#include "screen_driver.h"
#include "screens/manager_hub_controller.h"
#include "screens/manager_login_controller.h"

#include <QSignalSpy>

namespace {

using Stage = AppState::TerminalStage;

// The label and the target stage both follow from whether the terminal has enrolled credentials.
// Each pass builds a fresh terminal, so the stage left by one case cannot leak into the next.
TEST(ManagerLoginControllerTest, WayBackDependsOnEnrolment)
{
    CannedHttpServer server;
    for (const bool enrolled : {false, true}) {
        UiTerminal terminal(server.url(QStringLiteral("/api")),
            enrolled ? enrolledCredentials() : QHash<QString, QString>());
        // Stored credentials have to be in the session before the screen is asked for its label.
        await(terminal.session.load());
        ManagerLoginController screen(terminal.state);
        terminal.state.openManagerLogin();
        EXPECT_EQ(screen.backLabel(),
            enrolled ? QStringLiteral("Back to cashier sign in")
                     : QStringLiteral("Back to terminal activation"));
        screen.goBack();
        EXPECT_EQ(terminal.state.stage(), enrolled ? Stage::needsLogin : Stage::needsActivation);
    }
}

TEST(ManagerLoginControllerTest, SendsTheEmailTrimmedAndThePasswordAsTyped)
{
    // The 401 keeps the sign-in from succeeding, so the stage and the typed fields can still be
    // checked after the reply.
    CannedHttpServer server({.status = 401, .body = R"({"message":"Invalid credentials"})"});
    UiTerminal terminal(server.url(QStringLiteral("/api")));
    terminal.state.openManagerLogin();
    ManagerLoginController screen(terminal.state);
    screen.setEmail(QStringLiteral("  boss@shop.example "));
    screen.setPassword(QStringLiteral(" secret "));
    screen.signIn();
    // Checked before the event loop is given a turn to finish the request: signIn() has to mark
    // the screen busy before it returns.
    EXPECT_TRUE(screen.busy());
    EXPECT_EQ(screen.signInLabel(), QStringLiteral("Signing in…"));
    ASSERT_TRUE(waitUntil([&] { return !screen.busy(); }));

    // Stops here on an empty list, since first() below needs an element. One request also means
    // the refusal was not retried.
    ASSERT_EQ(server.requests().size(), 1);
    const Json sent = Json::parse(server.requests().first().body.toStdString());
    EXPECT_EQ(sent["email"], "boss@shop.example");
    EXPECT_EQ(sent["password"], " secret ");
    EXPECT_EQ(terminal.state.stage(), Stage::managerLogin);
    EXPECT_FALSE(terminal.state.errorText().isEmpty());
    EXPECT_EQ(screen.email(), QStringLiteral("  boss@shop.example ")); // the fields keep their text
}

TEST(ManagerHubControllerTest, PricesAreWholeHundredthsInDollars)
{
    // The amount may arrive as a number or as a string of digits; a fraction, null or a missing
    // key counts as 0. The -5 case guards the sign: in integer arithmetic -5 / 100 is 0, so a sign
    // taken from the dollar part alone would be lost.
    const std::pair<const char *, const char *> cases[] = {
        {R"({"price_minor":"1250"})", "$12.50"},
        {R"({"price_minor":1250})", "$12.50"},
        {R"({"price_minor":5})", "$0.05"},
        {R"({"price_minor":-250})", "$-2.50"},
        {R"({"price_minor":-5})", "$-0.05"},
        {R"({"price_minor":"12.50"})", "$0.00"},
        {R"({"price_minor":12.5})", "$0.00"},
        {R"({"price_minor":null})", "$0.00"},
        {R"({})", "$0.00"},
    };
    for (const auto &[product, shown] : cases)
        EXPECT_EQ(ManagerHubController::formatPrice(
                      ManagerProduct::fromJson(Json::parse(product)).priceMinor),
            QString::fromUtf8(shown))
            << product;
}

// The hub of a manager signed in against a sandbox holding `products` products.
struct HubFixture {
    explicit HubFixture(int products)
        : sandbox({.arguments = {"--products", QString::number(products)}})
        , terminal(QUrl(sandbox.baseUrl()))
    {
        // Signing in has to finish before start(), whose requests need the manager's session.
        // start() itself is not waited for, so a test can still see loading() as true.
        await(terminal.state.loginManager(
            QStringLiteral("manager@mukuvisi.example"), QStringLiteral("sandbox-manager")));
        screen.start();
    }

    // Members are built in this order: the terminal needs the sandbox's base URL, and the screen
    // needs the terminal's state. They are destroyed in reverse, so nothing outlives what it
    // refers to.
    SandboxProcess sandbox;
    UiTerminal terminal;
    ManagerHubController screen{terminal.state};
};

TEST(ManagerHubControllerTest, ListsTwentyProductsAndCountsTheRest)
{
    // 25 products against a limit of 20 rows leave 5 for the count line, while the summary still
    // gives all 25.
    HubFixture hub(25);
    EXPECT_TRUE(hub.screen.loading());
    ASSERT_TRUE(waitUntil([&] { return !hub.screen.loading(); }));
    EXPECT_EQ(hub.screen.errorText(), QString());
    EXPECT_EQ(hub.screen.welcomeText(), QStringLiteral("Welcome, Nyasha Dube"));
    EXPECT_EQ(hub.screen.summaryText(), QStringLiteral("Branch inventory (25 SKUs) · Staff (4)"));
    const QVariantList rows = hub.screen.productRows();
    ASSERT_EQ(rows.size(), 20);
    const QVariantMap first = rows.first().toMap();
    EXPECT_EQ(first.value(QStringLiteral("sku")), QStringLiteral("GRO-1001"));
    EXPECT_EQ(first.value(QStringLiteral("price")), QStringLiteral("$3.50"));
    EXPECT_EQ(hub.screen.moreText(), QStringLiteral("… and 5 more SKUs"));

    hub.screen.signOut(); // an un-enrolled terminal goes back to activation
    // Signing out completes through the event loop, so the stage is waited for before the session
    // is checked.
    ASSERT_TRUE(waitUntil([&] { return hub.terminal.state.stage() == Stage::needsActivation; }));
    EXPECT_FALSE(hub.terminal.session.hasManagerSession());
}

TEST(ManagerHubControllerTest, ExactlyTwentyProductsNeedNoCountLine)
{
    // The boundary case: 20 - 20 leaves nothing to count, so the text is empty, not "0 more".
    HubFixture hub(20);
    ASSERT_TRUE(waitUntil([&] { return !hub.screen.loading(); }));
    EXPECT_EQ(hub.screen.productRows().size(), 20);
    EXPECT_EQ(hub.screen.moreText(), QString());
}

TEST(ManagerHubControllerTest, FailedRequestShowsItsTextAndRefreshRetries)
{
    CannedHttpServer server({.status = 401, .body = R"({"message":"Unauthorized"})"});
    // A stored token gives the terminal a manager session without a sign-in, so the first refusal
    // comes from the hub's own requests.
    UiTerminal terminal(server.url(QStringLiteral("/api")),
        {{QStringLiteral("orvane.managerToken"), QStringLiteral("expired")}});
    await(terminal.session.load());
    ManagerHubController screen(terminal.state);
    screen.start();
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));
    EXPECT_EQ(
        screen.errorText(), QStringLiteral(R"(ApiException(401): {"message":"Unauthorized"})"));

    server.setReply({.body = "[]"}); // the profile is no object: still a failure, a new one
    screen.refresh();
    // refresh() has to set loading and drop the old error at once, before any new reply arrives.
    EXPECT_TRUE(screen.loading());
    EXPECT_EQ(screen.errorText(), QString());
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));
    EXPECT_FALSE(screen.errorText().isEmpty());
    // Counts start() and refresh() together, so a failure that cut a round short, or a retry that
    // asked for less, would change the total.
    EXPECT_EQ(server.requests().size(), 6);
}

} // namespace
