// The till screen: the ledger's figures as the screen shows them, returned sales, the UTC day
// of a closed till, the variance and its approval, and a close that keeps the till open when the
// Z-report cannot be printed.

#include "canned_http_server.h"
#include "data/row_writer.h"
#include "domain/sale_completion.h"
#include "loopback_printer.h"
#include "reconciliation_lines.h"
#include "screen_driver.h"
#include "screens/shift_drawer_controller.h"
#include "scripted_dialog_host.h"
#include "terminal_fixture.h"
#include "utils/json.h"
#include "utils/vocabulary.h"

#include <QDir>
#include <QSettings>
#include <limits>

namespace {

using namespace Qt::StringLiterals;

// Calls the static formatter directly, so no terminal, database or signed-in cashier is needed;
// the event and the ledger are its whole input.
TEST(ShiftDrawerSummaryTest, OutboxEventsReadAsOneLine)
{
    // Three outcomes for a sale id: a long one is cut to its first eight characters
    // ("3f2a9c1e-77aa" gives "3f2a9c1e"), a missing one leaves "Sale #" bare, and one that is too
    // short or not a string falls back to the raw event type. A payload that is an array instead
    // of an object falls back the same way.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"SALE_COMPLETED", R"({"saleId":"3f2a9c1e-77aa"})", "Sale #3f2a9c1e"},
        {"SALE_COMPLETED", R"({})", "Sale #"},
        {"SALE_COMPLETED", R"({"saleId":"3f2a"})", "SALE_COMPLETED"},
        {"SALE_COMPLETED", R"({"saleId":12345678})", "SALE_COMPLETED"},
        // A return the ledger lists reads as handed back; another at the base value it carries.
        {"SALE_RETURNED", R"({"returnId":"r-1","totalMinor":"310"})", "Return ZWG 37.20 · CASH"},
        {"SALE_RETURNED", R"({"totalMinor":"1250"})", "Return USD 12.50"},
        {"SALE_RETURNED", R"({"totalMinor":"12.5"})", "Return USD 0.00"},
        {"CASH_DRAWER_OPENED", R"({"sessionId":"s"})", "Till opened"},
        {"CASH_DRAWER_CLOSED", R"({})", "Till closed"},
        {"CASH_DRAWER_CLOSED", R"([1])", "CASH_DRAWER_CLOSED"},
        {"SOMETHING_ELSE", R"({})", "SOMETHING_ELSE"},
    };
    // The one refund here is worth 3720 in ZWG and 310 in the base currency. The r-1 event must
    // therefore read ZWG 37.20, the money handed over, and not USD 3.10. The other two returns
    // carry no returnId, so they use totalMinor: "1250" reads as 12.50, while "12.5" is no whole
    // number of minor units and reads as 0.00.
    const TillLedger ledger = buildTillLedger({.baseCurrency = u"USD"_s,
        .refunds = {{.returnId = u"r-1"_s,
            .method = u"CASH"_s,
            .currencyCode = u"ZWG"_s,
            .amountMinor = 3720,
            .amountBaseMinor = 310}}});
    for (const auto &[type, payload, line] : cases) {
        const OutboxEvent event{
            .type = QString::fromUtf8(type), .payloadJson = QString::fromUtf8(payload)};
        EXPECT_EQ(ShiftDrawerController::outboxSummary(event, ledger), QString::fromUtf8(line))
            << payload;
    }
}

// Fixture for a till screen on a signed-in terminal with a real local database. Printer, dialogs
// and notices are all scripted or captured, so a test drives the controller, then checks the
// notices, the terminal's session, the stored rows and the outbox events against each other.
class ShiftDrawerTest : public testing::Test
{
protected:
    // The order matters: the cashier's row has to be stored before loginWithPin can match the PIN,
    // and a failed login ends the setup at the assertion. The screen gets its notice queue and
    // dialogs last, before any test body uses it.
    void SetUp() override
    {
        terminal.startWithPrintingOff();
        usePrinter(ReceiptPrinterType::disabled); // and where each kind of printer would go
        // The row holds a bcrypt hash of the PIN, not the PIN itself, and the login below is given
        // the plain "1234". The hash is computed in the capture, before the database job starts.
        await(terminal.database.run([hash = bcryptHash("1234")](SQLite::Database &db) {
            insertRow(db,
                PartialEmployee{.id = u"amy"_s,
                    .fullName = u"Amy Moyo"_s,
                    .role = u"CASHIER"_s,
                    .pinHash = hash});
        }));
        // The supervisor is not stored in the employee table. Tests hand this object to the
        // scripted dialogs, which return it as the approver.
        supervisor
            = Employee{.id = u"sup"_s, .fullName = u"Farai Ncube"_s, .role = u"SUPERVISOR"_s};
        ASSERT_TRUE(await(terminal.state.loginWithPin(u"amy"_s, u"1234"_s)));
        screen.setNotices(&notices);
        screen.setDialogs(&dialogs);
    }

    // Rewrites every printer destination on each call, not just the type. The network port goes
    // back to a closed one, so a network printer fails unless a test sets a listening port
    // afterwards, and the threshold goes back to 500 minor units, USD 5.00, unless one is passed.
    void usePrinter(ReceiptPrinterType type, qint64 thresholdMinor = 500)
    {
        PosTerminalSettings settings = terminal.state.settingsStore().settings();
        settings.printerType = type;
        settings.fileOutputDirectory = reports.path();
        settings.networkHost = u"127.0.0.1"_s;
        settings.networkPort = closedLoopbackPort();
        settings.tillVarianceThresholdMinor = thresholdMinor;
        terminal.state.settingsStore().update(settings);
    }

    // A network thermal printer with a drawer on its port, listening here.
    void useDrawerPrinter(const LoopbackPrinter &printer, CashDrawerPin pin = CashDrawerPin::pin2)
    {
        // Has to come first: usePrinter stores a closed port, which the settings read back below
        // then replace with the listening one.
        usePrinter(ReceiptPrinterType::networkEscPos);
        PosTerminalSettings settings = terminal.state.settingsStore().settings();
        settings.networkPort = printer.port();
        settings.cashDrawerPin = pin;
        terminal.state.settingsStore().update(settings);
    }

    // Opens the till through the screen with this float and loads it.
    QString openTill(const QString &floatText)
    {
        // Loads before opening, as the screen would. The id returned is empty when no session
        // resulted, so a failed opening shows up in the tests that use the id.
        await(screen.load());
        screen.setFloatText(floatText);
        await(screen.openTillNow());
        // Drains the opening notice, so that a test's later takeNotices holds only what its own
        // steps produced.
        takeNotices(notices);
        return terminal.state.drawerSession() ? terminal.state.drawerSession()->id : QString();
    }

    // Writes the sale row straight into the table without going through completeSale, so nothing
    // is printed and no drawer opens. paymentMethod is CASH for every row; the split between
    // methods comes from paymentsJson. A null sessionId makes a sale that belongs to no till
    // session, and the screen sees the new row only after its next load.
    void addSale(const QString &id, const QString &status, const QString &paymentsJson,
        qint64 totalMinor, std::optional<QString> sessionId,
        QDateTime completedAt = QDateTime::currentDateTimeUtc())
    {
        await(terminal.database.run([=](SQLite::Database &db) {
            insertRow(db,
                PartialSale{.id = id,
                    .branchId = u"b1"_s,
                    .terminalId = u"t1"_s,
                    .cashierId = u"amy"_s,
                    .currencyCode = u"USD"_s,
                    .totalMinor = totalMinor,
                    .status = status,
                    .paymentMethod = u"CASH"_s,
                    .paymentsJson = paymentsJson,
                    .drawerSessionId = std::make_optional(sessionId),
                    .completedAt = completedAt});
        }));
    }

    // Looks through the latest 100 outbox events only, which is ample for one test's few events; a
    // test that writes more would need a higher limit.
    QList<OutboxEvent> eventsOfType(const char *type)
    {
        QList<OutboxEvent> found;
        for (const OutboxEvent &event : await(terminal.database.recentOutboxEvents(100))) {
            if (event.type == QLatin1String(type))
                found.append(event);
        }
        return found;
    }

    // Asks the database, not the terminal's state. Tests check both, because a close has to end
    // the session in memory and in storage alike.
    bool tillOpenInDatabase()
    {
        return await(terminal.database.activeDrawerSession(u"t1"_s)).has_value();
    }

    // Answers with 503, so what these tests see comes from the local database and not from a
    // working backend. It is declared before the terminal, whose constructor needs its address.
    CannedHttpServer server{{.status = 503, .body = "{}"}};
    UiTerminal terminal{server.url(u"/api"_s), enrolledCredentials()};
    QTemporaryDir reports;
    Employee supervisor;
    NoticeQueue notices;
    ScriptedDialogHost dialogs;
    // Declared last, so it is destroyed first: it refers to the terminal's state and holds
    // pointers to the notices and dialogs above.
    ShiftDrawerController screen{terminal.state};
};

// A blank float counts as zero and is not refused, and the field is rewritten as "0.00"
// afterwards. A second press is turned down by the screen's own check, with a plain notice and no
// "Could not open till" prefix.
TEST_F(ShiftDrawerTest, AnEmptyFloatOpensTheTillWithNothingInIt)
{
    await(screen.load());
    screen.setFloatText(u""_s);
    await(screen.openTillNow());

    ASSERT_TRUE(terminal.state.drawerSession());
    EXPECT_EQ(terminal.state.drawerSession()->openingMinor, 0);
    EXPECT_EQ(takeNotices(notices), QStringList{u"Till opened with USD 0.00 float."_s});
    EXPECT_EQ(screen.floatText(), u"0.00"_s);
    EXPECT_FALSE(screen.busy());
    EXPECT_FALSE(screen.loading());

    await(screen.openTillNow());
    EXPECT_EQ(takeNotices(notices), QStringList{u"A till session is already open."_s});
}

TEST_F(ShiftDrawerTest, ATillOpenedElsewhereIsRefusedWithTheRepositorysReason)
{
    await(screen.load());
    // Opens the session behind the screen's back, after its load. The screen's own check therefore
    // passes, and the refusal comes from the repository, whose error text is put into the notice.
    await(terminal.repository.openDrawerSession(
        {.branchId = u"b1"_s, .cashierId = u"amy"_s, .openingMinor = 100, .terminalId = u"t1"_s}));
    await(screen.openTillNow());
    EXPECT_EQ(takeNotices(notices),
        QStringList{
            u"Could not open till: Bad state: A till session is already open on this terminal."_s});
    // The one event belongs to the opening made directly through the repository; the refused
    // attempt adds none.
    EXPECT_EQ(eventsOfType("CASH_DRAWER_OPENED").size(), 1);
    EXPECT_FALSE(screen.busy());
}

// The expected drawer is the float plus cash sales: 5000 + 3000 = 8000. Variance is counted minus
// expected, so a shortage is negative in the variance row, while the title gives the amount
// without a sign.
TEST_F(ShiftDrawerTest, TheCountedCashIsReconciledAgainstTheExpectedDrawer)
{
    const QString session = openTill(u"50"_s);
    addSale(u"s1"_s, u"COMPLETED"_s, uR"([{"method":"CASH","amountMinor":3000}])"_s, 3000, session);
    await(screen.load());
    ASSERT_EQ(screen.ledger().baseCash().expectedMinor(), 8000);

    // 78.50 is 150 short, under the fixture's threshold of 500, and gets the "attention" tone; 86
    // is 600 over, past the threshold, and gets "error". The last count also shows that an amount
    // typed without decimals is read as whole dollars.
    const struct {
        const char *counted;
        const char *title;
        const char *tone;
        const char *variance;
    } cases[] = {
        {"80.00", "Drawer balanced", "good", "USD 0.00"},
        {"78.50", "Short by USD 1.50", "attention", "USD -1.50"},
        {"86", "Over by USD 6.00", "error", "USD 6.00"},
    };
    for (const auto &c : cases) {
        screen.setCountedText(QString::fromUtf8(c.counted));
        EXPECT_EQ(screen.statusTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(screen.statusTone(), QString::fromUtf8(c.tone));
        // The variance is the last row only once a count has been typed; before that the list ends
        // with the "Not counted yet" row.
        const QVariantMap variance = screen.reconciliation().last().toMap();
        EXPECT_EQ(variance.value("label").toString(), u"Variance"_s);
        EXPECT_EQ(variance.value("amount").toString(), QString::fromUtf8(c.variance));
        EXPECT_EQ(variance.value("tone").toString(), QString::fromUtf8(c.tone));
    }
}

// Worked figures: cash sales are 2000 + 1200 + 500 = 3700, and the refund takes out 1200, so the
// drawer should hold 2000 + 3700 - 1200 = 4500. Net takings are 3000 + 1200 + 500 - 1200 = 3500
// and include the card part, which never enters the drawer.
TEST_F(ShiftDrawerTest, RefundsOfTheSessionLeaveTheDrawerAndReturnedSalesStayListed)
{
    const QString session = openTill(u"20"_s);
    addSale(u"aaaaaaaa-1"_s, u"COMPLETED"_s,
        uR"([{"method":"CASH","amountMinor":2000},{"method":"CARD","amountMinor":1000}])"_s, 3000,
        session);
    addSale(u"bbbbbbbb-2"_s, u"RETURNED"_s, uR"([{"method":"CASH","amountMinor":1200}])"_s, 1200,
        session);
    // Payments that cannot be parsed do not drop the sale: its whole total of 500 counts under the
    // row's own payment method, CASH.
    addSale(u"cccccccc-3"_s, u"PARTIALLY_RETURNED"_s, u"not json"_s, 500, session);
    addSale(u"dddddddd-4"_s, u"COMPLETED"_s, u"[]"_s, 999, std::nullopt); // outside the session
    // What the return of the second sale handed back while this till was open.
    await(terminal.database.run([session](SQLite::Database &db) {
        // The refund row is what takes the cash out of the drawer. The sale's RETURNED status
        // alone does not, so without this row the expected cash would be 1200 higher.
        insertRow(db,
            PartialRefund{.returnId = u"r-1"_s,
                .position = 0,
                .saleId = u"bbbbbbbb-2"_s,
                .drawerSessionId = std::make_optional(session),
                .method = u"CASH"_s,
                .currencyCode = u"USD"_s,
                .amountMinor = 1200,
                .amountBaseMinor = 1200,
                .returnedAt = QDateTime::currentDateTimeUtc()});
    }));
    await(screen.load());

    // The returned sale's cash came in and went out again.
    EXPECT_EQ(reconciliationLines(screen),
        QStringList({u"Opening float: USD 20.00"_s, u"Cash sales: + USD 37.00"_s,
            u"Cash refunds: - USD 12.00"_s, u"Expected in drawer: USD 45.00"_s,
            u"Counted cash: Not counted yet"_s}));
    // The tile, the list and the report tell the same count and the same takings.
    EXPECT_EQ(screen.salesSummary(), u"3 sales · 1 return · Net takings USD 35.00"_s);
    // Joins each row's detail and amount so that one string check covers both. The rows are looked
    // up without regard to order, since their times are taken moments apart.
    QStringList rows;
    for (const QVariant &row : screen.saleRows()) {
        rows.append(row.toMap().value("detail").toString() + u" "_s
            + row.toMap().value("amount").toString());
    }
    // Three sales and one return. The sale outside the session would make a fifth row and add 999
    // to the takings.
    EXPECT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows.contains(u"bbbbbbbb… · CASH · RETURNED USD 12.00"_s))
        << rows.join(u'|').toStdString();
    EXPECT_TRUE(rows.contains(u"Return of bbbbbbbb… · CASH - USD 12.00"_s))
        << rows.join(u'|').toStdString();
    EXPECT_TRUE(rows.contains(u"aaaaaaaa… · CASH + CARD USD 30.00"_s))
        << rows.join(u'|').toStdString();
    EXPECT_TRUE(rows.contains(u"cccccccc… · CASH · PARTLY RETURNED USD 5.00"_s))
        << rows.join(u'|').toStdString();
    QStringList metrics;
    for (const QVariant &card : screen.metrics())
        metrics.append(card.toMap().value("label").toString() + u" "_s
            + card.toMap().value("value").toString());
    // Compares the full list, so the order of the cards is fixed too. The mixed sale is split
    // here: 2000 of it sits in the cash card and 1000 in the card sales.
    EXPECT_EQ(metrics,
        QStringList({u"Sales 3"_s, u"Returns 1"_s, u"Net takings USD 35.00"_s,
            u"Cash sales USD 37.00"_s, u"Card sales USD 10.00"_s}));
    // The report is built from the same ledger figures as the screen, so a difference here would
    // mean that paper and screen disagree.
    const ShiftReportData report = screen.buildReportData(u"X-Report"_s);
    EXPECT_EQ(report.transactionCount, 3);
    EXPECT_EQ(report.returnCount, 1);
    EXPECT_EQ(report.netTakingsMinor, 3500);
    EXPECT_EQ(report.expectedMinor, 4500);
}

TEST_F(ShiftDrawerTest, WithNoTillOpenTheScreenShowsTheSalesOfTheUtcDay)
{
    // Fixes "today" at 2025-03-07 in UTC. The clock has to be set before the load, which picks the
    // day's sales by it.
    screen.setClock([] { return QDateTime::fromString(u"2025-03-07T08:00:00Z"_s, Qt::ISODate); });
    const auto at = [](const char *iso) {
        return QDateTime::fromString(QString::fromUtf8(iso), Qt::ISODate);
    };
    // Half an hour before midnight UTC falls outside the day, while the next sale, at exactly
    // 00:00:00, falls inside: the start of the day is inclusive.
    addSale(u"late-yesterday"_s, u"COMPLETED"_s, u"[]"_s, 100, std::nullopt,
        at("2025-03-06T23:30:00Z"));
    addSale(u"midnight"_s, u"COMPLETED"_s, u"[]"_s, 200, std::nullopt, at("2025-03-07T00:00:00Z"));
    addSale(u"returned"_s, u"RETURNED"_s, u"[]"_s, 400, std::nullopt, at("2025-03-07T06:00:00Z"));
    await(screen.load());

    ASSERT_EQ(screen.saleRows().size(), 2);
    // Rows run newest first, so the midnight sale is last. Its time is shown in local time, here
    // two hours ahead of UTC, although the day itself is cut at UTC midnight.
    EXPECT_EQ(screen.saleRows().last().toMap().value("time").toString(), u"02:00"_s);
    EXPECT_EQ(screen.statusTitle(), u"Till closed"_s);
    // 200 + 400 = 600. The sale marked RETURNED still counts in full and there are 0 returns,
    // because no refund row was stored for it.
    EXPECT_EQ(screen.salesSummary(), u"2 sales · 0 returns · Net takings USD 6.00"_s);
    EXPECT_EQ(screen.metrics().size(), 3);
    EXPECT_EQ(screen.metrics().first().toMap().value("caption").toString(), u"Made today"_s);
    // Without a session there is no float and no expected cash, so there is nothing to reconcile.
    EXPECT_TRUE(screen.reconciliation().isEmpty());
}

// Threshold, counted cash against an expected USD 50.00, and whether a supervisor is asked.
TEST_F(ShiftDrawerTest, TheThresholdDecidesWhenASupervisorMustApprove)
{
    // The threshold is inclusive and works in both directions: 45.00 and 55 are both 500 away and
    // ask, 45.01 is 499 away and does not. A threshold of 0 asks even for a balanced drawer, since
    // a variance of 0 already reaches it.
    const struct {
        qint64 threshold;
        const char *counted;
        bool asks;
    } cases[]
        = {{500, "45.00", true}, {500, "45.01", false}, {500, "55", true}, {0, "50.00", true}};
    for (const auto &c : cases) {
        usePrinter(ReceiptPrinterType::disabled, c.threshold);
        openTill(u"50"_s);
        // Resets the script on each pass. The pass that needs no approval leaves its scripted
        // supervisor unused, and assigning the list anew keeps that one from piling up for the
        // next pass.
        dialogs.approvalsAsked = 0;
        dialogs.setAnswers({true});
        dialogs.approvals = {supervisor};
        screen.setCountedText(QString::fromUtf8(c.counted));
        await(screen.closeShiftNow());

        EXPECT_EQ(dialogs.approvalsAsked, c.asks ? 1 : 0) << c.counted;
        EXPECT_FALSE(terminal.state.drawerSession()) << c.counted;
        EXPECT_FALSE(tillOpenInDatabase());
    }
    // Each approved variance names its cashier and its supervisor, newest first.
    const QList<AuditEntry> approved
        = await(terminal.auditTrail.entries({.kind = QString(AuditKind::varianceApproved)}));
    // Three of the four passes asked for approval. The newest entry comes from the last pass, with
    // threshold 0, which is why its detail gives a variance of 0.00.
    ASSERT_EQ(approved.size(), 3);
    EXPECT_EQ(approved[0].actor, u"Amy Moyo"_s);
    EXPECT_EQ(approved[0].approver, u"Farai Ncube"_s);
    EXPECT_TRUE(
        approved[0].detail.endsWith(u"variance of 0.00 USD (counted 50.00, expected 50.00)"_s))
        << approved[0].detail.toStdString();
}

TEST_F(ShiftDrawerTest, ACancelledApprovalWritesNothingAndSaysNothing)
{
    // With the file printer a Z-report would leave a file behind, so the empty directory checked
    // below proves that nothing was printed. The count of 40 is 1000 short of 50, well past the
    // threshold of 500.
    usePrinter(ReceiptPrinterType::fileReceipt);
    openTill(u"50"_s);
    screen.setCountedText(u"40"_s);
    dialogs.setAnswers({true});
    // No approval scripted: the dialog is cancelled. A second press meanwhile asks nothing.
    QCoro::Task<> closing = screen.closeShiftNow();
    // A QCoro task starts running as soon as it is called, so the close has already marked the
    // screen busy and is waiting at a dialog when this line runs.
    EXPECT_TRUE(screen.busy());
    // Returns at once because the screen is busy. Had it gone ahead, it would have used up a
    // scripted answer or raised approvalsAsked to 2.
    await(screen.closeShiftNow());
    await(std::move(closing));

    EXPECT_EQ(dialogs.approvalsAsked, 1);
    EXPECT_TRUE(terminal.state.drawerSession());
    EXPECT_TRUE(tillOpenInDatabase());
    EXPECT_TRUE(eventsOfType("CASH_DRAWER_CLOSED").isEmpty());
    EXPECT_TRUE(QDir(reports.path()).isEmpty());
    EXPECT_TRUE(takeNotices(notices).isEmpty());
    EXPECT_EQ(screen.countedText(), u"40"_s);
    EXPECT_FALSE(screen.busy());
}

// The Z-report is printed before the session is closed, so a printer that cannot be reached stops
// the close with nothing written. The typed count survives, and the cashier can try again without
// counting the drawer a second time.
TEST_F(ShiftDrawerTest, APrinterFailureDuringCloseKeepsTheTillOpenAndTheCount)
{
    usePrinter(ReceiptPrinterType::networkEscPos);
    openTill(u"50"_s);
    // 50 minor units short, below the threshold, so no supervisor stands between the confirmation
    // and the printer.
    screen.setCountedText(u"49.50"_s);
    dialogs.setAnswers({true});
    await(screen.closeShiftNow());

    const QStringList shown = takeNotices(notices);
    ASSERT_EQ(shown.size(), 1);
    // Checks only the fixed prefix; the rest of the notice is the network error's own text.
    EXPECT_TRUE(shown.first().startsWith(u"Could not close shift: "_s))
        << shown.first().toStdString();
    EXPECT_TRUE(terminal.state.drawerSession());
    EXPECT_TRUE(tillOpenInDatabase());
    EXPECT_TRUE(eventsOfType("CASH_DRAWER_CLOSED").isEmpty());
    EXPECT_EQ(screen.countedText(), u"49.50"_s);
    EXPECT_FALSE(screen.busy());
}

TEST_F(ShiftDrawerTest, AConfirmedClosePrintsTheZReportThenClosesTheTill)
{
    usePrinter(ReceiptPrinterType::fileReceipt);
    const QString session = openTill(u"50"_s);
    addSale(u"s1"_s, u"COMPLETED"_s, uR"([{"method":"CASH","amountMinor":3000}])"_s, 3000, session);
    await(screen.load());
    screen.setCountedText(u"79.50"_s);
    // Answers are used in order: the first press is declined, the second confirmed. Both presses
    // ask the same question, so the declined one leaves the count in place for the next.
    dialogs.setAnswers({false, true});
    await(screen.closeShiftNow()); // not yet: nothing printed, nothing closed
    EXPECT_TRUE(terminal.state.drawerSession());
    EXPECT_TRUE(QDir(reports.path()).isEmpty());
    EXPECT_TRUE(takeNotices(notices).isEmpty());
    await(screen.closeShiftNow());

    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked.first(),
        (ConfirmRequest{.title = u"End shift"_s,
            .body = u"Counted USD 79.50 against USD 80.00 expected: Short by USD 0.50."_s,
            .cancelLabel = u"Cancel"_s,
            .confirmLabel = u"Print Z-Report and close"_s,
            .detail = u"The till closes for this shift once the Z-Report has printed."_s}));
    EXPECT_EQ(takeNotices(notices), QStringList{u"Shift closed. Z-Report sent to printer."_s});
    EXPECT_EQ(dialogs.approvalsAsked, 0);
    EXPECT_FALSE(terminal.state.drawerSession());
    // The report's file name carries the first eight characters of the session id.
    QFile report(reports.filePath(u"shift_z-report_%1.txt"_s.arg(session.left(8))));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.contains(u"Counted cash"_s)) << text.toStdString();
    const QList<OutboxEvent> closed = eventsOfType("CASH_DRAWER_CLOSED");
    ASSERT_EQ(closed.size(), 1);
    const Json payload = Json::parse(toStd(closed.first().payloadJson));
    // Money travels in the event as strings of minor units, so the comparisons are with strings.
    // The variance is signed: 7950 - 8000 = -50.
    EXPECT_EQ(payload["countedCashMinor"], "7950");
    EXPECT_EQ(payload["expectedCashMinor"], "8000");
    EXPECT_EQ(payload["varianceMinor"], "-50");
    EXPECT_EQ(screen.countedText(), u"0.00"_s);
    EXPECT_EQ(screen.floatText(), u"50.00"_s); // the closed session's float stays
    EXPECT_EQ(screen.statusTitle(), u"Till closed"_s);
    EXPECT_FALSE(screen.busy());
}

// The close is the terminal's: a screen that goes away while the Z-report prints neither stops
// the close nor is touched afterwards, and the report prints once.
TEST_F(ShiftDrawerTest, AScreenGoneWhileTheZReportPrintsStillClosesTheTill)
{
    LoopbackPrinter printer;
    usePrinter(ReceiptPrinterType::networkEscPos);
    PosTerminalSettings settings = terminal.state.settingsStore().settings();
    settings.networkPort = printer.port();
    settings.openCashDrawer = false; // only the report reaches the printer
    terminal.state.settingsStore().update(settings);
    openTill(u"50"_s);
    // A second controller on the same terminal, held by a unique_ptr so that the printer's
    // callback can destroy it midway. The fixture's own screen has only opened the till.
    auto doomed = std::make_unique<ShiftDrawerController>(terminal.state);
    doomed->setNotices(&notices);
    doomed->setDialogs(&dialogs);
    await(doomed->load());
    doomed->setCountedText(u"50"_s);
    dialogs.setAnswers({true});
    // Destroys the screen when the report's connection arrives, while closeShiftNow is still
    // suspended on the printing. From then on the close can lean only on what the terminal owns.
    printer.whenConnected([&doomed] { doomed.reset(); });
    await(doomed->closeShiftNow());

    EXPECT_FALSE(doomed);
    EXPECT_EQ(printer.streams(1).size(), 1);
    EXPECT_FALSE(tillOpenInDatabase());
    EXPECT_EQ(eventsOfType("CASH_DRAWER_CLOSED").size(), 1);
    // The session is closed, yet no success notice appears: the screen that would have posted it
    // is gone. The queue itself belongs to the fixture and is still there to be checked.
    EXPECT_TRUE(takeNotices(notices).isEmpty());
}

// Walks through each outcome of an X-report: no till, printing disabled, printed to a file, and a
// printer that cannot be reached. Each has its own notice, so a cashier is not told that something
// was printed when it was not.
TEST_F(ShiftDrawerTest, AnXReportSaysWhetherItWasPrinted)
{
    await(screen.load());
    await(screen.printXReportNow());
    EXPECT_EQ(takeNotices(notices), QStringList{u"Open the till before printing an X-Report."_s});
    await(screen.closeShiftNow());
    EXPECT_EQ(takeNotices(notices), QStringList{u"Open the till before closing the shift."_s});

    const QString session = openTill(u"10"_s);
    await(screen.printXReportNow());
    EXPECT_EQ(takeNotices(notices),
        QStringList{u"Printing is disabled on this terminal; no X-Report was printed."_s});

    usePrinter(ReceiptPrinterType::fileReceipt);
    await(screen.printXReportNow());
    EXPECT_EQ(takeNotices(notices), QStringList{u"X-Report sent to printer."_s});
    EXPECT_TRUE(QFile::exists(reports.filePath(u"shift_x-report_%1.txt"_s.arg(session.left(8)))));

    usePrinter(ReceiptPrinterType::networkEscPos);
    await(screen.printXReportNow());
    const QStringList shown = takeNotices(notices);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(u"X-Report failed: "_s)) << shown.first().toStdString();
    // An X-report is only a reading of the shift; whether it prints or fails, the session stays
    // open.
    EXPECT_TRUE(terminal.state.drawerSession());
}

TEST_F(ShiftDrawerTest, TheReportCarriesTheSessionTheCashierAndTheLastTotals)
{
    const QString session = openTill(u"25"_s);
    // Mobile money counts as takings but not as drawer cash, so netTakingsMinor is 700 while
    // expectedMinor stays at the float, 2500.
    addSale(u"s1"_s, u"COMPLETED"_s, uR"([{"method":"MOBILE","amountMinor":700}])"_s, 700, session);
    await(screen.load());
    const QDateTime now = QDateTime::fromString(u"2025-03-07T08:00:00Z"_s, Qt::ISODate);
    screen.setClock([now] { return now; });

    const ShiftReportData x = screen.buildReportData(u"X-Report"_s);
    // Compares the whole struct, so the fields not named here must hold their defaults; a stray
    // cash or refund figure would fail the test.
    EXPECT_EQ(x,
        (ShiftReportData{.title = u"X-Report"_s,
            .sessionId = session,
            .cashierName = u"Amy Moyo"_s,
            .storeName = u"Orvane Rurore"_s,
            .generatedAt = now,
            .openingFloatMinor = 2500,
            .mobileSalesMinor = 700,
            .transactionCount = 1,
            .netTakingsMinor = 700,
            .expectedMinor = 2500}));
    // A count typed meanwhile is no part of an X-report.
    screen.setCountedText(u"30"_s);
    // Equality also covers generatedAt, so it depends on the fixed clock set above; with a running
    // clock the two reports would differ in time alone.
    EXPECT_EQ(screen.buildReportData(u"X-Report"_s), x);
}

// The view's fields feed the controller: a click or a tap selects the amount a field shows, so
// the float typed replaces the "0.00" and opens the till, and the status follows the counted cash
// as it is typed.
const QByteArray drawerPulsePin2("\x1b\x40\x1b\x70\x00\x19\xfa", 7);
// The two pulses differ only in their fifth byte, which selects the drawer pin. The length is
// passed explicitly because the pin 2 sequence contains a zero byte, at which a plain C string
// would end.
const QByteArray drawerPulsePin5("\x1b\x40\x1b\x70\x01\x19\xfa", 7);

// The drawer opens where cash goes in: for the float, and after the receipt of a sale paid in
// cash; a card sale leaves it shut.
TEST_F(ShiftDrawerTest, TheDrawerOpensForTheFloatAndAfterACashSaleOnly)
{
    LoopbackPrinter printer;
    useDrawerPrinter(printer);
    openTill(u"50"_s);
    // The opening float sends the pulse alone: with no sale there is no receipt to print.
    EXPECT_EQ(printer.streams(1), QList<QByteArray>{drawerPulsePin2});

    await(terminal.database.run([](SQLite::Database &db) {
        insertRow(db,
            PartialProduct{.id = u"p1"_s,
                .sku = u"TEA"_s,
                .description = u"Tea"_s,
                .priceMinor = 250,
                .costBaseMinor = 100});
    }));
    // Unlike addSale, this goes through completeSale, so it prints the receipt and works the
    // drawer as a real sale does.
    const auto sell = [&](const QString &method) {
        return await(completeSale(terminal.state,
            {.lines = {{.productId = u"p1"_s,
                 .sku = u"TEA"_s,
                 .description = u"Tea"_s,
                 .quantity = 1,
                 .unitPriceMinor = 250}},
                .totalMinor = 250,
                .currencyCode = u"USD"_s,
                .rateText = u"1000000"_s,
                .payments = {{method, 250}}}));
    };
    const CompletedSale cash = sell(u"CASH"_s);
    EXPECT_EQ(cash.printFailure, std::nullopt);
    EXPECT_EQ(cash.drawerFailure, std::nullopt);
    // The streams add up over the whole test: the float's pulse, the receipt, then the sale's
    // pulse on a connection of its own after the receipt.
    QList<QByteArray> streams = printer.streams(3);
    ASSERT_EQ(streams.size(), 3);
    EXPECT_TRUE(streams[1].contains("Tea"));
    EXPECT_EQ(streams[2], drawerPulsePin2);

    sell(u"CARD"_s);
    streams = printer.streams(4);
    ASSERT_EQ(streams.size(), 4);
    EXPECT_TRUE(streams[3].contains("Tea"));

    // A drawer that does not answer leaves the sale recorded and says why.
    PosTerminalSettings settings = terminal.state.settingsStore().settings();
    // Points the terminal at a closed port, so the drawer cannot be reached. The failure comes
    // back in the sale's result instead of being thrown out of completeSale.
    settings.networkPort = closedLoopbackPort();
    terminal.state.settingsStore().update(settings);
    const CompletedSale unopened = sell(u"CASH"_s);
    ASSERT_TRUE(unopened.drawerFailure);
    EXPECT_TRUE(unopened.drawerFailure->startsWith(u"Could not reach 127.0.0.1"_s))
        << unopened.drawerFailure->toStdString();
}

// Opening the drawer without a sale needs a reason, a printer with a drawer port and a
// supervisor's PIN; each opening is kept with who asked and who approved, audited, and counted
// on the X-report.
TEST_F(ShiftDrawerTest, ADrawerOpenedWithoutASaleIsApprovedKeptAndCounted)
{
    const QString session = openTill(u"20"_s);

    // The checks run in a fixed order: the reason first, then whether the printer can open a
    // drawer, then the supervisor. Nobody is asked to approve an opening that could not happen
    // anyway.
    await(screen.openDrawerNow());
    EXPECT_EQ(takeNotices(notices), QStringList{u"Enter a reason for opening the drawer."_s});

    // The spaces around the text are deliberate: the reason is stored and audited trimmed.
    screen.setNoSaleReason(u"  Change for the safe "_s);
    usePrinter(ReceiptPrinterType::fileReceipt);
    await(screen.openDrawerNow());
    EXPECT_EQ(takeNotices(notices), QStringList{u"This printer cannot open a cash drawer."_s});
    EXPECT_EQ(dialogs.approvalsAsked, 0);

    LoopbackPrinter printer;
    useDrawerPrinter(printer, CashDrawerPin::pin5);
    await(screen.openDrawerNow()); // the supervisor cancels
    EXPECT_EQ(dialogs.approvalsAsked, 1);
    EXPECT_TRUE(takeNotices(notices).isEmpty());

    dialogs.approvals = {supervisor};
    await(screen.openDrawerNow());
    EXPECT_EQ(takeNotices(notices), QStringList{u"Cash drawer opened, approved by Farai Ncube."_s});
    // One stream in all, although openDrawerNow ran twice against this printer: the cancelled
    // attempt sent nothing. The pulse is the pin 5 one, as set in the terminal's settings.
    EXPECT_EQ(printer.streams(1), QList<QByteArray>{drawerPulsePin5});
    // Reads the table itself, so the check does not depend on the counter the screen shows. Only
    // the approved opening is kept, tied to the session, the cashier and the approver by their
    // ids, while the audit entry holds the approver's name.
    const QList<DrawerOpening> kept = await(terminal.database.run([](SQLite::Database &db) {
        SQLite::Statement st(db, Tables::drawerOpenings.selectAllSql());
        QList<DrawerOpening> rows;
        while (st.executeStep())
            rows.append(DrawerOpening::fromStatement(st));
        return rows;
    }));
    ASSERT_EQ(kept.size(), 1);
    const DrawerOpening &opening = kept.first();
    EXPECT_EQ(opening.cashierId, u"amy"_s);
    EXPECT_EQ(opening.approverId, u"sup"_s);
    EXPECT_EQ(opening.reason, u"Change for the safe"_s);
    EXPECT_EQ(opening.drawerSessionId, session);
    const QList<AuditEntry> audited
        = await(terminal.auditTrail.entries({.kind = QString(AuditKind::drawerOpened)}));
    ASSERT_EQ(audited.size(), 1);
    EXPECT_EQ(audited[0].approver, u"Farai Ncube"_s);
    EXPECT_EQ(audited[0].detail, u"Change for the safe"_s);
    // The reason is cleared after a successful opening, so the next one needs a reason of its own.
    EXPECT_EQ(screen.noSaleReason(), QString());
    EXPECT_EQ(screen.drawerOpenedWithoutSale(), 1);

    // Switches to the file printer so that the report's text can be read back. The newlines in the
    // check below make it match a whole line, so a count such as 11 would not pass.
    usePrinter(ReceiptPrinterType::fileReceipt);
    await(screen.printXReportNow());
    QFile report(reports.filePath(u"shift_x-report_%1.txt"_s.arg(session.left(8))));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().contains("\nDrawer opened without sale: 1\n"));
}

// Drives the real window instead of the controller. Clicks start work that finishes later, so
// results are awaited with waitUntil and not read straight away.
TEST_F(ShiftDrawerTest, TheScreenOpensTheTillAndFollowsTheCount)
{
    UiWindow window(terminal.state);
    ASSERT_TRUE(window.openSection(u"shift"_s));
    window.typeText(u"floatField"_s, u"25.5"_s);
    window.click(u"openTillButton"_s);
    ASSERT_TRUE(waitUntil([&] { return terminal.state.drawerSession().has_value(); }));
    EXPECT_EQ(terminal.state.drawerSession()->openingMinor, 2550);
    EXPECT_TRUE(waitUntil([&] {
        return window.text(u"noticeText"_s) == u"Till opened with USD 25.50 float."_s;
    })) << window.text(u"noticeText"_s).toStdString();

    // The float of an open till is locked.
    window.typeText(u"floatField"_s, u"9"_s);
    EXPECT_EQ(window.text(u"floatField"_s), u"25.50"_s);

    // The tap focuses the field and selects its "0.00", so the digits typed next replace it. 30.00
    // counted against the 25.50 float is 4.50 over.
    window.tap(u"countedField"_s);
    window.type(u"30"_s);
    EXPECT_TRUE(waitUntil([&] {
        return window.text(u"shiftStatusTitle"_s) == u"Over by USD 4.50"_s;
    })) << window.text(u"shiftStatusTitle"_s).toStdString();
}

} // namespace
