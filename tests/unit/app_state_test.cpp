// The application state's operations: stage choice, enrolment, sign-in, approvals, reset,
// sync and fiscal status, against a canned back office or the sandbox.

#include "app_state.h"
#include "canned_http_server.h"
#include "data/row_writer.h"
#include "data/secure_store.h"
#include "sandbox_process.h"
#include "settle.h"
#include "terminal_fixture.h"
#include "utils/vocabulary.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Stage = AppState::TerminalStage;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// What the secure store of an enrolled terminal holds at start. It has no manager token, so init()
// leads to the cashier's sign-in; a test that wants the manager hub adds that token to a copy.
const QHash<QString, QString> kEnrolled = {{s("orvane.terminalToken"), s("tok")},
    {s("orvane.branchId"), s("b1")}, {s("orvane.terminalId"), s("t1")}};

// Each test gets its own canned server, which answers any request with an empty JSON object until
// setReply() changes that. The terminals are built inside the tests, as they differ in the tokens
// they start with.
class AppStateTest : public testing::Test
{
protected:
    // QSettings outlive a test and even the process, so a threshold, printer or theme left by one
    // test would otherwise be there when the next one starts.
    void SetUp() override { QSettings().clear(); }

    CannedHttpServer server{{.status = 200, .body = "{}"}};
};

TEST_F(AppStateTest, StartStageFollowsTheStoredTokens)
{
    TestTerminal fresh(server.url(s("/api")));
    await(fresh.state.init());
    EXPECT_EQ(fresh.state.stage(), Stage::needsActivation);

    TestTerminal enrolled(server.url(s("/api")), kEnrolled);
    int drains = 0;
    // Connected before init(), because a drain with nothing to send may finish before init() hands
    // back control.
    QObject::connect(&enrolled.syncWorker, &SyncWorker::drained, [&drains] { ++drains; });
    await(enrolled.state.init());
    EXPECT_EQ(enrolled.state.stage(), Stage::needsLogin);
    // The first drain starts at once; with nothing to send it may be over already.
    EXPECT_TRUE(enrolled.syncWorker.running() || drains == 1);

    // With both tokens stored the manager's wins: the terminal opens at the manager hub, and the
    // drain that an enrolled terminal starts with does not run.
    QHash<QString, QString> both = kEnrolled;
    both.insert(s("orvane.managerToken"), s("mgr"));
    TestTerminal manager(server.url(s("/api")), both);
    await(manager.state.init());
    EXPECT_EQ(manager.state.stage(), Stage::managerHub);
    EXPECT_FALSE(manager.syncWorker.running());
}

TEST_F(AppStateTest, ActivationFallsBackToStoreIdAndKeepsCredentialsWhenTheDownloadFails)
{
    // The same canned body answers the bootstrap too, which then lacks its arrays.
    server.setReply({.body = R"({"terminalToken":"tok","tenantId":"ten","branchId":"b1",)"
                             R"("terminalId":null,"storeId":"store-7"})"});
    TestTerminal terminal(server.url(s("/api")));
    await(terminal.state.init());
    // Activation runs in two steps, the exchange of the code and then the catalog download. The
    // first succeeds and its credentials are saved; the second fails on the missing arrays, so the
    // stage stays at needsActivation although the session counts as activated.
    await(terminal.state.activate(s("123456")));

    EXPECT_EQ(terminal.state.stage(), Stage::needsActivation);
    EXPECT_EQ(terminal.state.activationPhase(), AppState::ActivationPhase::idle);
    EXPECT_EQ(terminal.state.errorMessage(), s("Something went wrong. Please try again."));
    // terminalId is null in the reply, so storeId takes its place.
    EXPECT_EQ(terminal.session.terminalId(), s("store-7"));
    EXPECT_EQ(terminal.session.companyName(), std::nullopt);
    EXPECT_EQ(terminal.session.storeName(), std::nullopt);
    EXPECT_TRUE(terminal.session.isActivated());
}

TEST_F(AppStateTest, ReplyWithoutRuntimeSettingsKeepsTheDefaults)
{
    // One body again answers both the activation and the bootstrap. This time the four arrays are
    // there, and empty ones are enough for the download to succeed, so the stage moves on to
    // needsLogin.
    server.setReply({.body = R"({"terminalToken":"tok","tenantId":"ten","branchId":"b1",)"
                             R"("terminalId":"t1","products":[],"stock":[],"employees":[],)"
                             R"("currencies":[]})"});
    TestTerminal terminal(server.url(s("/api")));
    await(terminal.state.activate(s("123456")));
    EXPECT_EQ(terminal.state.stage(), Stage::needsLogin);
    EXPECT_EQ(terminal.state.errorMessage(), std::nullopt);
    EXPECT_FALSE(terminal.state.fiscalizationEnabled());
    EXPECT_DOUBLE_EQ(terminal.state.defaultVatPercent(), 15.0);
}

TEST_F(AppStateTest, PinSignInAndSupervisorApproval)
{
    TestTerminal terminal(server.url(s("/api")), kEnrolled);
    terminal.addEmployee("cashier", "CASHIER", "1111");
    // The supervisor and the manager share PIN 2222 on purpose: an approval identifies the person
    // by PIN alone, and the check below pins that super-1 is the one returned.
    terminal.addEmployee("super-1", "SUPERVISOR", "2222");
    terminal.addEmployee("manager", "MANAGER", "2222");
    terminal.addEmployee("admin", "SUPER_ADMIN", "3333");

    // An id that matches no employee gets the message for a wrong PIN, so the reply does not tell
    // the two apart.
    EXPECT_FALSE(await(terminal.state.loginWithPin(s("nobody"), s("1111"))));
    EXPECT_EQ(terminal.state.errorMessage(), s("Invalid PIN"));
    EXPECT_FALSE(await(terminal.state.loginWithPin(s("cashier"), s("9999"))));
    EXPECT_TRUE(await(terminal.state.loginWithPin(s("cashier"), s("1111"))));
    EXPECT_EQ(terminal.state.stage(), Stage::ready);
    EXPECT_EQ(terminal.state.cashierName(), s("cashier"));
    // A successful sign-in clears the message left by the failed attempts.
    EXPECT_EQ(terminal.state.errorMessage(), std::nullopt);

    EXPECT_EQ(await(terminal.state.verifySupervisorPin(s("1111"))), std::nullopt); // a cashier
    EXPECT_EQ(await(terminal.state.verifySupervisorPin(s("3333"))), std::nullopt); // not local
    EXPECT_EQ(await(terminal.state.verifySupervisorPin(s("2222")))->id, s("super-1"));

    terminal.state.logout();
    EXPECT_EQ(terminal.state.stage(), Stage::needsLogin);
    EXPECT_FALSE(terminal.state.cashier());
}

// Free space below the threshold warns at start and at each sign-in, and leaves an entry in the
// Activity log naming who signed in; a threshold of 0 never warns.
TEST_F(AppStateTest, LowDiskSpaceWarnsAtStartAndAtSignIn)
{
    TestTerminal terminal(server.url(s("/api")), kEnrolled);
    terminal.addEmployee("cashier", "CASHIER", "1111");
    PosTerminalSettings settings = terminal.state.settingsStore().settings();
    settings.lowDiskWarningMb = kMaxLowDiskWarningMb; // more than any disk holds
    terminal.state.settingsStore().update(settings);

    await(terminal.state.init());
    // Taking the warnings also removes them, so the single one found after the sign-in below is
    // new and not this one again.
    const QStringList atStart = terminal.state.takeWarnings();
    ASSERT_EQ(atStart.size(), 1);
    EXPECT_TRUE(atStart.first().startsWith(s("Only ")));
    EXPECT_TRUE(atStart.first().endsWith(
        s(" MB free on this terminal's disk. Free some space soon: once the disk is full, no sale "
          "can be recorded.")));
    EXPECT_TRUE(await(terminal.state.loginWithPin(s("cashier"), s("1111"))));
    EXPECT_EQ(terminal.state.takeWarnings().size(), 1);
    // Entries come newest first: index 0 is the sign-in, made by the cashier, and index 1 is the
    // start, when nobody was signed in and the actor is empty. The figure in the detail text is
    // the threshold set above.
    const QList<AuditEntry> recorded
        = await(terminal.auditTrail.entries({.kind = QString(AuditKind::lowDiskSpace)}));
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded[0].actor, s("cashier"));
    EXPECT_EQ(recorded[1].actor, QString());
    EXPECT_TRUE(recorded[0].detail.contains(s("MB free; the warning starts below 1073741824 MB")));

    settings.lowDiskWarningMb = 0;
    terminal.state.settingsStore().update(settings);
    // Signing out first makes the next sign-in a fresh one, which would warn again if 0 did not
    // switch the check off.
    terminal.state.logout();
    EXPECT_TRUE(await(terminal.state.loginWithPin(s("cashier"), s("1111"))));
    EXPECT_TRUE(terminal.state.takeWarnings().isEmpty());
}

TEST_F(AppStateTest, ResetEmptiesEverythingButTheDeviceSettings)
{
    TestTerminal terminal(server.url(s("/api")), kEnrolled);
    await(terminal.state.init());
    // copyWith() replaces the two named settings and keeps the rest. They are the values that must
    // outlast the reset.
    terminal.state.settingsStore().update(terminal.state.settingsStore().settings().copyWith(
        {.printerType = ReceiptPrinterType::networkEscPos, .networkHost = s("10.0.0.5")}));
    // An event not yet uploaded, to show that a reset drops even unsent work from the outbox.
    await(terminal.database.run([](SQLite::Database &db) {
        insertRow(db,
            PartialOutboxEvent{.clientEventId = s("unsent"),
                .type = s("X"),
                .payloadJson = s("{}"),
                .occurredAt = QDateTime::currentDateTimeUtc()});
    }));

    await(terminal.state.resetTerminal());
    EXPECT_EQ(terminal.state.stage(), Stage::needsActivation);
    EXPECT_EQ(await(terminal.database.recentOutboxEvents()).size(), 0);
    EXPECT_FALSE(terminal.session.isActivated());

    // A second store that loads for itself shows that the printer settings were kept in storage
    // and not just in the terminal's memory.
    PosSettingsStore reloaded;
    reloaded.load();
    EXPECT_EQ(reloaded.settings().printerType, ReceiptPrinterType::networkEscPos);
    EXPECT_EQ(reloaded.settings().networkHost, s("10.0.0.5"));
}

TEST_F(AppStateTest, ThemeToggleTurnsAnythingButDarkIntoDark)
{
    TestTerminal terminal(server.url(s("/api")));
    // Starting from system covers the third mode: the first toggle gives dark, and the second
    // gives light rather than going back to system.
    terminal.state.settingsStore().setThemeMode(ThemeMode::system);
    await(terminal.state.toggleThemeMode());
    EXPECT_EQ(terminal.state.settingsStore().themeMode(), ThemeMode::dark);
    await(terminal.state.toggleThemeMode());
    EXPECT_EQ(terminal.state.settingsStore().themeMode(), ThemeMode::light);
}

TEST_F(AppStateTest, SyncDuringADrainSkipsTheCatalogDownload)
{
    // The delay keeps the upload in flight while syncWithServer() is called; with an instant
    // answer the drain could be over before the call.
    server.setReply({.body = R"({"acks":[]})", .delay = std::chrono::milliseconds(300)});
    TestTerminal terminal(server.url(s("/api")), kEnrolled);
    // Loads the tokens without init(), which would start a drain of its own.
    await(terminal.session.load());
    // Without a waiting event the drain would have nothing to upload and would not last.
    await(terminal.database.run([](SQLite::Database &db) {
        insertRow(db,
            PartialOutboxEvent{.clientEventId = s("e1"),
                .type = s("X"),
                .payloadJson = s("{}"),
                .occurredAt = QDateTime::currentDateTimeUtc()});
    }));
    terminal.syncWorker.requestDrain(); // uploading, slowly

    const SyncDrainResult result = await(terminal.state.syncWithServer());
    EXPECT_EQ(result.message, s("Sync already in progress"));
    EXPECT_EQ(terminal.state.errorMessage(), s("Sync already in progress"));
    // The refused sync must not have gone on to the catalog download, so the bootstrap path may
    // not appear among the requests.
    for (const auto &request : server.requests())
        EXPECT_NE(request.path, "/api/sync/bootstrap");
    while (terminal.syncWorker.running()) // let the slow upload finish before the terminal goes
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Sales waiting for fiscal data, `count` of them, one second apart.
void addAwaitingSales(TestTerminal &terminal, int count)
{
    await(terminal.database.run([count](SQLite::Database &db) {
        for (int i = 0; i < count; ++i) {
            // The number is padded to two digits and also sets the completion time, so a higher id
            // is a newer sale. With a count of 12 the ids run from sale-00 to sale-11, and sale-11
            // is the newest.
            insertRow(db,
                PartialSale{.id = QStringLiteral("sale-%1").arg(i, 2, 10, QChar(u'0')),
                    .branchId = s("b1"),
                    .terminalId = s("t1"),
                    .cashierId = s("c"),
                    .currencyCode = s("USD"),
                    .totalMinor = 100,
                    .fiscalStatus = std::optional(s("PENDING")),
                    .completedAt = QDateTime::fromSecsSinceEpoch(1000 + i)});
        }
    }));
}

TEST_F(AppStateTest, FiscalStatusAsksAboutTheTenNewestAndStopsAtABadEntry)
{
    TestTerminal terminal(server.url(s("/api")), kEnrolled);
    await(terminal.session.load());
    addAwaitingSales(terminal, 12);

    await(terminal.state.refreshFiscalStatus()); // fiscalisation is off until a bootstrap says so
    EXPECT_TRUE(server.requests().isEmpty());

    server.setReply({.body = R"({"products":[],"stock":[],"employees":[],"currencies":[],)"
                             R"("runtimeSettings":{"fiscalizationEnabled":true}})"});
    // The bootstrap reply carries the runtime setting that switches fiscalisation on; without this
    // step the next refresh would again send nothing.
    await(terminal.state.refreshCatalog());
    ASSERT_TRUE(terminal.state.fiscalizationEnabled());

    // Five entries, each treated differently. The first is complete and is applied. The second has
    // no saleId and is passed over. The third, for sale-10, has null values, which are stored. The
    // fourth has a number as its status, which stops the walk, so the fifth is never reached
    // although it is well formed.
    server.setReply(
        {.body = R"([{"saleId":"sale-11","fiscalNumber":"FS-1","qrUrl":"https://v/1",)"
                 R"("status":"FISCALIZED"},{"fiscalNumber":"FS-x"},)"
                 R"({"saleId":"sale-10","fiscalNumber":null,"qrUrl":null,"status":null},)"
                 R"({"saleId":"sale-09","status":7},)"
                 R"({"saleId":"sale-08","status":"FISCALIZED","fiscalNumber":"FS-8"}])"});
    await(terminal.state.refreshFiscalStatus());
    // Of the twelve waiting sales the ten newest are asked about, newest first, which leaves out
    // sale-01 and sale-00.
    EXPECT_EQ(server.requests().constLast().path,
        "/api/sync/fiscal-status?saleIds=sale-11,sale-10,sale-09,sale-08,sale-07,sale-06,"
        "sale-05,sale-04,sale-03,sale-02");

    const Sale fiscalised = *await(terminal.database.saleById(s("sale-11")));
    EXPECT_EQ(fiscalised.fiscalStatus, s("FISCALIZED"));
    EXPECT_EQ(fiscalised.fiscalNumber, s("FS-1"));
    EXPECT_EQ(fiscalised.fiscalQrUrl, s("https://v/1"));
    // A null status replaces the stored PENDING with no status. It also shows that the walk went
    // on past the entry without a saleId.
    EXPECT_EQ(await(terminal.database.saleById(s("sale-10")))->fiscalStatus, std::nullopt);
    // The numeric status ended the walk: the entry after it was not applied.
    EXPECT_EQ(await(terminal.database.saleById(s("sale-08")))->fiscalStatus, s("PENDING"));
    EXPECT_EQ(await(terminal.repository.recentSaleIdsAwaitingFiscal()).size(), 10);
}

TEST(AppStateManagerTest, AcceptedRolesSignInAndOthersAreRefused)
{
    // This test does not use the fixture, so it has to clear the settings itself.
    QSettings().clear();
    for (const char *role : {"MANAGER", "SUPER_ADMIN", "CASHIER"}) {
        // The role belongs to the sandbox's one manager account and is fixed when the process
        // starts, hence a new sandbox for each role.
        SandboxProcess sandbox({.arguments = {s("--manager-role"), s(role)}});
        {
            TestTerminal terminal(QUrl(sandbox.baseUrl()));
            await(terminal.state.init());
            terminal.state.openManagerLogin();
            await(terminal.state.loginManager(s("manager@mukuvisi.example"), s("sandbox-manager")));
            // The password is right, so it is the role that is refused. The stage stays at the
            // sign-in form and no manager token is kept, which leaves nothing to sign out of.
            if (std::string(role) == "CASHIER") {
                EXPECT_EQ(terminal.state.stage(), Stage::managerLogin);
                EXPECT_EQ(terminal.state.errorMessage(),
                    s("This account is not authorized for the manager tablet."));
                EXPECT_FALSE(terminal.session.hasManagerSession());
                continue;
            }
            EXPECT_EQ(terminal.state.stage(), Stage::managerHub) << role;
            EXPECT_TRUE(terminal.session.managerName().has_value());
            await(terminal.state.logoutManager());
            EXPECT_EQ(terminal.state.stage(), Stage::needsActivation); // not enrolled
            EXPECT_FALSE(terminal.session.hasManagerSession());
        }
    }
}

TEST(AppStateManagerTest, WrongPasswordLeavesNoToken)
{
    QSettings().clear();
    SandboxProcess sandbox;
    TestTerminal terminal(QUrl(sandbox.baseUrl()), kEnrolled);
    // Puts the stored enrolment into the session, which the stage after the sign-out below depends
    // on.
    await(terminal.session.load());
    await(terminal.state.loginManager(s("manager@mukuvisi.example"), s("wrong")));
    EXPECT_EQ(terminal.state.errorMessage(), s("Incorrect email or password."));
    EXPECT_FALSE(terminal.session.hasManagerSession());
    // Signing out works without a manager session as well: the stage is chosen from the enrolment,
    // so this terminal returns to the cashier's sign-in, unlike the one in the test above.
    await(terminal.state.logoutManager());
    EXPECT_EQ(terminal.state.stage(), Stage::needsLogin); // enrolled
}

} // namespace
