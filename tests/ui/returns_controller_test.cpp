// Returns: the lookup and its defaults, the invoice's states, the confirmation and approval
// before anything is written, what a failure after the return says, and the supervisor PIN.

#include "canned_http_server.h"
#include "data/row_writer.h"
#include "domain/return_completion.h"
#include "screen_driver.h"
#include "screens/returns_controller.h"
#include "scripted_dialog_host.h"
#include "terminal_fixture.h"
#include "widgets/dialog_host.h"

#include <QSettings>

namespace {

// Drives a returns controller over a real local database, with a back office that answers 503, so
// the outcomes checked here come from what is stored on the terminal. A typical test records a
// sale with sell(), opens it with lookupNow(), queues the dialog answers with approveNext(), and
// awaits processReturnNow(). It then compares three things: the card's rows, the stored sale and
// the notices. The answers must be queued before the return starts, because the controller asks
// for them while it runs. The last tests cover short receipt references, a real window with
// keyboard input, and the supervisor PIN dialog on its own.
class ReturnsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // With printing off, a successful return ends in the plain "Stock restored" notice. A test
        // that wants a printer's outcome calls usePrinter() before it processes the return.
        terminal.startWithPrintingOff();
        await(terminal.database.run([](SQLite::Database &db) {
            for (const auto &[id, sku, description] :
                {std::tuple{"p1", "ABC-1", "Copper wire"}, {"p2", "LMP-2", "Solar lantern"}}) {
                insertRow(db,
                    PartialProduct{.id = QString::fromUtf8(id),
                        .sku = QString::fromUtf8(sku),
                        .description = QString::fromUtf8(description),
                        .priceMinor = 500,
                        .costBaseMinor = 250});
            }
        }));
        // Kept as a member because it serves twice: its row is what the PIN dialog checks 2468
        // against, and the object itself is the approver that approveNext() hands to the scripted
        // host.
        supervisor = Employee{.id = QStringLiteral("sup"),
            .fullName = QStringLiteral("Farai Ncube"),
            .role = QStringLiteral("SUPERVISOR"),
            .pinHash = bcryptHash("2468")};
        await(terminal.database.run([row = supervisor](SQLite::Database &db) {
            insertRow(db,
                PartialEmployee{.id = row.id,
                    .fullName = row.fullName,
                    .role = row.role,
                    .pinHash = row.pinHash});
        }));
        screen.setNotices(&notices);
        screen.setDialogs(&dialogs);
    }

    // Changes the printer type in a copy of the current settings and stores the whole copy, so the
    // other settings keep their values.
    void usePrinter(ReceiptPrinterType type)
    {
        PosTerminalSettings settings = terminal.state.settingsStore().settings();
        settings.printerType = type;
        terminal.state.settingsStore().update(settings);
    }

    // Two copper wires and a serialised lantern.
    QString sell()
    {
        // The payment matches the lines: 2 × 500 + 1 × 1500 = 2500. The order of the lines matters
        // too, since the tests read the wire as line(0) and the lantern as line(1).
        return await(terminal.repository.recordSale({.branchId = QStringLiteral("b1"),
            .terminalId = QStringLiteral("t1"),
            .cashierId = QStringLiteral("amy"),
            .currencyCode = QStringLiteral("USD"),
            .exchangeRate = QStringLiteral("1000000"),
            .lines = {{.productId = QStringLiteral("p1"),
                          .sku = QStringLiteral("ABC-1"),
                          .quantity = 2,
                          .unitPriceMinor = 500},
                {.productId = QStringLiteral("p2"),
                    .sku = QStringLiteral("LMP-2"),
                    .quantity = 1,
                    .unitPriceMinor = 1500,
                    .serialNumber = QStringLiteral("SL-9")}},
            .payments = {{QStringLiteral("CASH"), 2500}}}));
    }

    // Fetches the rows anew on each call, so a check after a step or a return sees the card as it
    // is then. The row must exist.
    QVariantMap line(int row) { return screen.lineRows().at(row).toMap(); }

    // Confirms and approves the next return.
    void approveNext()
    {
        // One answer and one approver cover one return; a test that processes two calls this
        // before each.
        dialogs.setAnswers({true});
        dialogs.approvals = {supervisor};
    }

    // Reads the sale from the database rather than from the card. The id must belong to a recorded
    // sale, as the result is dereferenced directly.
    Sale stored(const QString &id) { return *await(terminal.database.saleById(id)); }

    // The order of these members matters: the terminal is built from the server's URL and the
    // screen from the terminal's state. Destruction runs in reverse, so the screen goes before the
    // notices and dialogs it was given pointers to.
    CannedHttpServer server{{.status = 503, .body = "{}"}};
    UiTerminal terminal{server.url(QStringLiteral("/api")), enrolledCredentials()};
    Employee supervisor;
    NoticeQueue notices;
    ScriptedDialogHost dialogs;
    ReturnsController screen{terminal.state};
};

TEST_F(ReturnsTest, ALookupChoosesEverythingStillReturnable)
{
    const QString id = sell();
    // The spaces around the id must not spoil the match.
    screen.setLookupText(QStringLiteral("  ") + id + QStringLiteral(" "));
    await(screen.lookupNow());

    ASSERT_TRUE(screen.hasSale());
    EXPECT_EQ(line(0).value("details").toString(), QStringLiteral("ABC-1 · Sold 2"));
    // The quantity starts at its ceiling, all that was sold and not yet returned, so it can be
    // lowered but not raised.
    EXPECT_EQ(line(0).value("quantity").toLongLong(), 2);
    EXPECT_TRUE(line(0).value("canLower").toBool());
    EXPECT_FALSE(line(0).value("canRaise").toBool());
    EXPECT_EQ(line(1).value("details").toString(), QStringLiteral("LMP-2 · Sold 1 · Serial SL-9"));
    EXPECT_TRUE(line(1).value("serial").toBool());
    // "2 items" counts lines, not units: three units were sold. The refund is 2 × 5.00 + 15.00 =
    // 25.00.
    EXPECT_EQ(screen.saleView().value("summary").toString(),
        QStringLiteral("2 items · Refund USD 25.00"));
    EXPECT_TRUE(screen.canReturn());

    // A failed lookup also closes the sale that was open, so a return cannot go to the previous
    // invoice by mistake.
    screen.setLookupText(QStringLiteral("not-a-sale"));
    await(screen.lookupNow());
    EXPECT_FALSE(screen.hasSale());
    EXPECT_EQ(screen.lookupError(),
        QStringLiteral("No local sale has that invoice UUID or serial number."));
}

TEST_F(ReturnsTest, OneLineLoweredToNothingLeavesTheOtherToReturn)
{
    const QString id = sell();
    await(screen.lookupNow(id));
    // One step down takes the lantern from 1 to 0, which leaves the line on the card but out of
    // the return.
    screen.stepReturn(line(1).value("lineId").toString(), -1);
    EXPECT_EQ(line(1).value("amount").toString(), QStringLiteral("USD 0.00"));
    approveNext();
    await(screen.processReturnNow());

    ASSERT_EQ(dialogs.asked.size(), 1);
    // The line at zero is left out of both figures: one line, 2 × 5.00 = 10.00.
    EXPECT_EQ(dialogs.asked.first(),
        (ConfirmRequest{.title = QStringLiteral("Confirm return"),
            .body = QStringLiteral("Return 1 line(s) for USD 10.00?"),
            .cancelLabel = QStringLiteral("Cancel"),
            .confirmLabel = QStringLiteral("Continue"),
            .detail = QStringLiteral(
                "Stock will be restored and a proportional refund will be queued for sync.")}));
    EXPECT_EQ(stored(id).status, QStringLiteral("PARTIALLY_RETURNED"));
    EXPECT_EQ(takeNotices(notices),
        QStringList(
            {"Return recorded: hand back USD 10.00. Stock restored and refund queued for sync."}));

    // Read again: the lantern is all that is left, and the card says a return was made.
    EXPECT_EQ(line(0).value("details").toString(), QStringLiteral("ABC-1 · Sold 2 · Returned 2"));
    EXPECT_FALSE(line(0).value("stepper").toBool());
    // The lantern was lowered to 0 before the return; reading the sale again sets it back to
    // everything still returnable.
    EXPECT_EQ(line(1).value("quantity").toLongLong(), 1);
    EXPECT_EQ(screen.saleView().value("notice").toString(),
        QStringLiteral("Partial return already recorded. Select remaining quantities below."));
    EXPECT_EQ(screen.saleView().value("status").toString(), QStringLiteral("Partly returned"));
    EXPECT_FALSE(screen.saleView().value("returned").toBool());

    // The rest comes back too; a fully returned invoice offers nothing more.
    approveNext();
    // No new lookup is needed: the card was refreshed by the first return, so this one covers just
    // the lantern.
    await(screen.processReturnNow());
    EXPECT_EQ(stored(id).status, QStringLiteral("RETURNED"));
    EXPECT_FALSE(screen.canReturn());
    EXPECT_FALSE(line(1).value("stepper").toBool());
    EXPECT_EQ(screen.saleView().value("notice").toString(),
        QStringLiteral("This invoice was fully returned and cannot be processed again."));
    // The card's icon turns to a return only now.
    EXPECT_TRUE(screen.saleView().value("returned").toBool());
}

TEST_F(ReturnsTest, NothingIsWrittenWithoutConfirmationAndApproval)
{
    const QString id = sell();
    await(screen.lookupNow(id));
    dialogs.setAnswers({false, true}); // no; then yes, but the supervisor cancels
    await(screen.processReturnNow());
    await(screen.processReturnNow());

    // Two questions but one request for approval: a "no" ends the return before a supervisor is
    // called.
    EXPECT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.approvalsAsked, 1);
    EXPECT_EQ(stored(id).status, QStringLiteral("COMPLETED"));
    // Backing out is no failure, so neither attempt leaves a notice.
    EXPECT_TRUE(takeNotices(notices).isEmpty());
}

TEST_F(ReturnsTest, APrinterFailureAfterTheReturnSaysItWasRecorded)
{
    usePrinter(ReceiptPrinterType::networkEscPos); // no host configured
    const QString id = sell();
    await(screen.lookupNow(id));
    approveNext();
    await(screen.processReturnNow());

    EXPECT_EQ(stored(id).status, QStringLiteral("RETURNED"));
    // One notice carries both facts. The cashier must still hand back the money, and a message
    // about the printer alone would invite a second return.
    EXPECT_EQ(takeNotices(notices),
        QStringList(
            {"Return recorded: hand back USD 25.00 — receipt not printed: Enter the printer IP "
             "address or hostname."}));
    // The approval is audited although the receipt failed, and exactly once.
    const QList<AuditEntry> audited = await(terminal.auditTrail.entries());
    ASSERT_EQ(audited.size(), 1);
    EXPECT_EQ(audited[0].kind, QStringLiteral("RETURN_APPROVED"));
    EXPECT_EQ(audited[0].approver, QStringLiteral("Farai Ncube"));
    // The entry names the sale by the first 8 characters of its id; what comes before that is left
    // unchecked.
    EXPECT_TRUE(audited[0].detail.endsWith(
        QStringLiteral(" of sale %1: USD 25.00 handed back").arg(id.left(8))));
    // The card shows what is stored, so the same units are not offered again.
    EXPECT_FALSE(screen.canReturn());
    EXPECT_EQ(screen.saleView().value("status").toString(), QStringLiteral("Returned"));
}

TEST_F(ReturnsTest, AStaleInvoiceIsRefusedByTheStoredState)
{
    const QString id = sell();
    await(screen.lookupNow(id));
    // A second controller on the same state stands for another open card. It gets the dialogs but
    // no notice queue, so the single notice counted below can come only from the first screen.
    ReturnsController other(terminal.state);
    other.setDialogs(&dialogs);
    await(other.lookupNow(id));
    approveNext();
    await(other.processReturnNow());

    // The confirmation and the approval both succeed again, so the refusal comes from the stored
    // sale and not from a dialog.
    approveNext();
    await(screen.processReturnNow()); // its card still shows the units as returnable
    const QStringList shown = takeNotices(notices);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Return failed: Bad state: ")))
        << shown.first().toStdString();
}

TEST_F(ReturnsTest, TheReturnReceiptHeaderNamesTheOriginalSale)
{
    // The id is cut to its first 8 characters, the same short form that a lookup accepts as a
    // reference.
    EXPECT_EQ(returnReceiptHeader(
                  QStringLiteral("Mukuvisi Stores"), QStringLiteral("8d0c1f0e-5f55-4d55")),
        QStringLiteral("Mukuvisi Stores\n*** RETURN ***\nOriginal: 8d0c1f0e"));
}

// A receipt's "Ref" line names the sale by the first 8 characters of its id: it opens the sale
// only where no other local sale shares them.
TEST_F(ReturnsTest, AReceiptReferenceOpensTheOneSaleItNames)
{
    // The first id is alone in its opening 8 characters; the other two share bbbb2222 and differ
    // only in their last digit.
    for (const char *id : {"aaaa1111-0000-4000-8000-000000000001",
             "bbbb2222-0000-4000-8000-000000000001", "bbbb2222-0000-4000-8000-000000000002"}) {
        await(terminal.database.run([id = QString::fromUtf8(id)](SQLite::Database &db) {
            insertRow(db,
                PartialSale{.id = id,
                    .branchId = QStringLiteral("b1"),
                    .terminalId = QStringLiteral("t1"),
                    .cashierId = QStringLiteral("amy"),
                    .currencyCode = QStringLiteral("USD"),
                    .totalMinor = 500,
                    .completedAt = QDateTime::currentDateTimeUtc()});
        }));
    }
    // A null `opens` marks a lookup that must fail with `error`. The second case shows that
    // spaces, the "Ref" prefix and capitals are all accepted. The last has 8 characters but is no
    // reference: were its % taken as an SQL wildcard, it would match aaaa1111.
    const struct {
        const char *typed;
        const char *opens; // or the error shown
        const char *error;
    } cases[] = {
        {"aaaa1111", "aaaa1111-0000-4000-8000-000000000001", ""},
        {" Ref AAAA1111 ", "aaaa1111-0000-4000-8000-000000000001", ""},
        {"bbbb2222", nullptr,
            "The reference bbbb2222 matches more than one local sale: scan the receipt's QR code "
            "or enter the full invoice UUID."},
        {"cccc3333", nullptr, "No local sale has the reference cccc3333."},
        {"aaaa111%", nullptr, "No local sale has that invoice UUID or serial number."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        screen.setLookupText(QString::fromUtf8(c.typed));
        // The same screen runs through all the cases, so the third must also drop the sale that
        // the second opened.
        await(screen.lookupNow());
        EXPECT_EQ(screen.hasSale(), c.opens != nullptr);
        if (c.opens)
            EXPECT_EQ(screen.saleView().value("id").toString(), QString::fromUtf8(c.opens));
        EXPECT_EQ(screen.lookupError(), QString::fromUtf8(c.error));
    }
}

// A scanner is a keyboard: with the invoice field tapped, the receipt's QR code and its Enter
// open the sale.
TEST_F(ReturnsTest, AScannedReceiptCodeOpensTheSaleOnTheReturnsScreen)
{
    // SetUp() stores just the supervisor, so the cashier who signs in here needs a row of her own.
    await(terminal.database.run([hash = bcryptHash("1234")](SQLite::Database &db) {
        insertRow(db,
            PartialEmployee{.id = QStringLiteral("amy"),
                .fullName = QStringLiteral("Amy Moyo"),
                .role = QStringLiteral("CASHIER"),
                .pinHash = hash});
    }));
    ASSERT_TRUE(await(terminal.state.loginWithPin(QStringLiteral("amy"), QStringLiteral("1234"))));
    const QString id = sell();
    UiWindow window(terminal.state);
    ASSERT_TRUE(window.openSection(QStringLiteral("returns")));
    window.click(QStringLiteral("lookupField"));
    window.type(id);
    window.key(Qt::Key_Return);
    // The lookup finishes some time after Enter, so the card is waited for; on failure the message
    // shows what the field received.
    EXPECT_TRUE(waitUntil([&] {
        return window.property(QStringLiteral("invoiceCard"), "visible").toBool();
    })) << window.text(QStringLiteral("lookupField")).toStdString();

    // Lowered to none from the keyboard, the lamp's "−" hands the keyboard on to its "+" rather
    // than drop it back to the window's start.
    QQuickItem *minus = window.waitForItem(QStringLiteral("returnMinus_1"));
    // Row 1 is the lantern, sold once, so a single press of Space brings it to zero.
    ASSERT_NE(minus, nullptr);
    minus->forceActiveFocus(Qt::TabFocusReason);
    window.key(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] {
        return window.window().activeFocusItem() == window.item(QStringLiteral("returnPlus_1"));
    }));
}

TEST_F(ReturnsTest, TheSupervisorPinDialogApprovesOnlyASupervisorsPin)
{
    WindowDialogHost host;
    QSignalSpy answered(&host, &WindowDialogHost::supervisorAnswered);
    SupervisorPinController &pin = *host.supervisor();

    // The dialog's answer stays pending while the digits are typed, and is awaited only once a PIN
    // has been accepted.
    auto approval = host.showSupervisorPinDialog(terminal.state);
    for (const char *digit : {"1", "2", "3", "4"})
        pin.appendDigit(QString::fromUtf8(digit));
    // The fourth digit starts the check by itself, with no submit step.
    EXPECT_TRUE(pin.verifying());
    pin.appendDigit(QStringLiteral("9")); // ignored while the PIN is checked
    ASSERT_TRUE(waitUntil([&] { return !pin.verifying(); }));
    EXPECT_EQ(pin.errorText(), QStringLiteral("Invalid supervisor PIN"));
    // A refused PIN is cleared, so the next four digits start afresh, and the 9 typed during the
    // check has left nothing behind. The dialog stays open without answering.
    EXPECT_EQ(pin.pin(), QString());
    EXPECT_TRUE(answered.isEmpty());

    // The same pad is now driven through key presses instead of digits, this time with the
    // supervisor's PIN.
    for (const Qt::Key key : {Qt::Key_2, Qt::Key_4, Qt::Key_6, Qt::Key_8})
        pin.pressKey(key, false);
    const std::optional<Employee> approver = await(std::move(approval));
    ASSERT_TRUE(approver);
    EXPECT_EQ(approver->id, QStringLiteral("sup"));
    EXPECT_EQ(answered.size(), 1);

    // Cancelling completes the pending request with no approver, so the caller is not left
    // waiting.
    auto cancelled = host.showSupervisorPinDialog(terminal.state);
    host.cancelSupervisor();
    EXPECT_FALSE(await(std::move(cancelled)));

    // A staff list that cannot be read is no wrong PIN.
    await(terminal.database.run([](SQLite::Database &db) { db.exec("DROP TABLE employees"); }));
    // The PIN typed is the right one, so the error can come only from the missing table. This part
    // stands last because no staff can be read after it.
    auto unchecked = host.showSupervisorPinDialog(terminal.state);
    for (const char *digit : {"2", "4", "6", "8"})
        pin.appendDigit(QString::fromUtf8(digit));
    ASSERT_TRUE(waitUntil([&] { return !pin.verifying(); }));
    EXPECT_TRUE(pin.errorText().startsWith(QStringLiteral("Could not check the PIN: ")))
        << pin.errorText().toStdString();
    // A check that failed leaves the dialog open, so the request has to be cancelled before it can
    // be awaited.
    host.cancelSupervisor();
    EXPECT_FALSE(await(std::move(unchecked)));
}

} // namespace
