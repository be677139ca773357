// The terminal's audit trail: append-only, newest first, filtered; and the entries that sign-ins,
// locked pads, reprints and the reset leave behind.

#include "canned_http_server.h"
#include "data/audit_trail.h"
#include "domain/receipt_reprint.h"
#include "domain/sale_completion.h"
#include "services/pos_settings.h"
#include "services/receipt_layout.h"
#include "terminal_fixture.h"
#include "utils/vocabulary.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Runs a test terminal through sign-ins, PIN failures, a reset, sales and reprints, then reads
// back the audit entries they leave. The terminal talks to a local server that answers 503 with an
// empty object, so what is checked here comes from the terminal's own database. Direct appends
// test the trail itself, and the later tests go through the terminal's state or the sale and
// reprint functions. Fixture members are built anew for each test, while QSettings would outlast
// one and is therefore cleared first.
const QHash<QString, QString> kEnrolled = {{u"orvane.terminalToken"_s, u"tok"_s},
    {u"orvane.branchId"_s, u"b1"_s}, {u"orvane.terminalId"_s, u"t1"_s}};

class AuditTrailTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        await(terminal.session.load());
        terminal.addEmployee("Amy", "CASHIER", "1234");
        terminal.addEmployee("Sue", "SUPERVISOR", "2468");
    }

    // Lists only the kinds, in the order the trail returns them. The default filter sets neither
    // kind nor person and so lets everything through.
    QStringList kinds(AuditFilter filter = {})
    {
        QStringList words;
        for (const AuditEntry &entry : await(terminal.auditTrail.entries(filter)))
            words << entry.kind;
        return words;
    }

    // Declared before the terminal because the terminal's initializer asks it for its URL. Members
    // are destroyed in reverse, so the server also outlives the terminal that uses it.
    CannedHttpServer server{{.status = 503, .body = "{}"}};
    TestTerminal terminal{server.url(u"/api"_s), kEnrolled};
};

TEST_F(AuditTrailTest, NewestFirstFilteredByKindOrPersonAndNeverRewritten)
{
    AuditTrail &trail = terminal.auditTrail;
    await(trail.append(u"A"_s, u"Amy"_s));
    await(trail.append(u"B"_s, u"Amy"_s, u"Sue"_s, u"detail"_s));
    await(trail.append(u"A"_s, u"Tom"_s));

    EXPECT_EQ(kinds(), QStringList({"A", "B", "A"}));
    EXPECT_EQ(kinds({.kind = u"A"_s}).size(), 2);
    EXPECT_EQ(kinds({.person = u"Sue"_s}), QStringList({"B"})); // approvers count as people
    // Both conditions must hold: Amy also acted in B, and Tom also has an A, yet only the first
    // entry matches both.
    EXPECT_EQ(kinds({.kind = u"A"_s, .person = u"Amy"_s}), QStringList({"A"}));
    // Amy acted twice but is listed once, and Sue is listed although she only approved.
    EXPECT_EQ(await(trail.people()), QStringList({"Amy", "Sue", "Tom"}));
}

// Every form of SQL that could change an entry in place is refused by the file itself, and the
// trail reads the same afterwards; appending still works.
TEST_F(AuditTrailTest, NoStatementRewritesOrRemovesAnEntry)
{
    AuditTrail &trail = terminal.auditTrail;
    await(trail.append(u"A"_s, u"Amy"_s));
    await(trail.append(u"B"_s, u"Amy"_s, u"Sue"_s, u"detail"_s));
    // A full copy of the entries, so the comparison after the attempts covers actor, approver and
    // detail as well as the number of rows.
    const QList<AuditEntry> before = await(trail.entries());

    // The forms differ because SQLite handles them differently. REPLACE removes the conflicting
    // row without firing delete triggers unless recursive_triggers is on, so a guard on DELETE
    // alone would not stop it, and an upsert becomes an update only once the key conflicts.
    const char *const changes[] = {
        "UPDATE audit_entries SET actor = 'x'",
        "UPDATE OR REPLACE audit_entries SET sequence = 1 WHERE sequence = 2",
        "DELETE FROM audit_entries",
        "INSERT OR REPLACE INTO audit_entries (sequence, occurred_at, kind, actor) "
        "VALUES (1, 0, 'A', 'forged')",
        "REPLACE INTO audit_entries (sequence, occurred_at, kind) VALUES (2, 0, 'B')",
        "INSERT OR REPLACE INTO audit_entries SELECT sequence, 0, kind, 'forged', approver, "
        "detail FROM audit_entries",
        "INSERT INTO audit_entries (sequence, occurred_at, kind) VALUES (1, 0, 'A') "
        "ON CONFLICT (sequence) DO UPDATE SET actor = 'forged'",
        "INSERT INTO audit_entries (sequence, occurred_at, kind) VALUES (1, 0, 'A') "
        "ON CONFLICT DO UPDATE SET detail = excluded.detail",
    };
    for (const char *change : changes) {
        // Settling keeps the error as a value, so one refused statement does not end the loop and
        // each form gets its own check.
        const Outcome<void> refused = settle(terminal.database.run(
            [sql = std::string(change)](SQLite::Database &db) { db.exec(sql); }));
        EXPECT_TRUE(refused.error) << change;
    }
    EXPECT_EQ(await(trail.entries()), before);

    await(trail.append(u"C"_s, u"Tom"_s));
    EXPECT_EQ(kinds(), QStringList({"C", "B", "A"}));
}

TEST_F(AuditTrailTest, SignInsLockedPadsAndTheResetAreRecordedAndOutliveTheWipe)
{
    ASSERT_TRUE(await(terminal.state.loginWithPin(u"Amy"_s, u"1234"_s)));
    terminal.state.logout();
    // Five wrong PINs lock a pad and leave one lockout entry, not five. The supervisor pad then
    // needs its own five failures and writes its own entry.
    for (int i = 0; i < 5; ++i)
        await(terminal.state.loginWithPin(u"Amy"_s, u"0000"_s));
    for (int i = 0; i < 5; ++i)
        await(terminal.state.verifySupervisorPin(u"0000"_s));
    await(terminal.state.resetTerminal(u"Sue"_s));

    const QList<AuditEntry> entries = await(terminal.auditTrail.entries());
    // Sign-in, sign-out, two lockouts and the reset make five. The assertion ends the test here on
    // another count, before the indexes below could run past the list.
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0].kind, AuditKind::terminalReset); // the last entry, kept by the wipe
    EXPECT_EQ(entries[0].approver, u"Sue"_s);
    EXPECT_EQ(entries[1].kind, AuditKind::pinLockout);
    EXPECT_TRUE(entries[1].detail.startsWith(u"Supervisor approval locked for 30 s"_s));
    EXPECT_EQ(entries[2].kind, AuditKind::pinLockout);
    EXPECT_EQ(entries[2].actor, u"Amy"_s);
    EXPECT_TRUE(entries[2].detail.startsWith(u"Cashier sign-in locked for 30 s"_s));
    EXPECT_EQ(entries[3].kind, AuditKind::signOut);
    EXPECT_EQ(entries[4].kind, AuditKind::signIn);
    EXPECT_EQ(entries[4].actor, u"Amy"_s);
    // Shows that the reset did wipe the employees, so the entries above survived a real wipe.
    EXPECT_FALSE(await(terminal.database.employeeById(u"Amy"_s)));
}

TEST_F(AuditTrailTest, SettingsChangesNameTheFieldsNeverTheirValues)
{
    const PosTerminalSettings before;
    PosTerminalSettings after = before;
    after.networkHost = u"10.0.0.9"_s;
    after.copies = 2;
    // The result holds labels only. Their order is not the order of assignment, since the host was
    // changed before the copies.
    EXPECT_EQ(changedSettingNames(before, after), QStringList({"Copies", "Network host"}));
    EXPECT_TRUE(changedSettingNames(before, before).isEmpty());
}

// A copy reprints the stored sale byte for byte as the customer's receipt, with its mark under
// the header; any sale but the latest needs a supervisor.
TEST_F(AuditTrailTest, ReprintIsTheOriginalReceiptMarkedCopy)
{
    QTemporaryDir receipts;
    PosTerminalSettings settings = terminal.settingsStore.settings();
    settings.printerType = ReceiptPrinterType::fileReceipt;
    settings.fileOutputDirectory = receipts.path();
    settings.autoPrintReceipts = true;
    terminal.settingsStore.update(settings);
    ASSERT_TRUE(await(terminal.state.loginWithPin(u"Amy"_s, u"1234"_s)));
    // The product row must exist before the sales below, which refer to it by its id p1.
    await(terminal.database.run([](SQLite::Database &db) {
        insertRow(db,
            PartialProduct{.id = u"p1"_s,
                .sku = u"W-1"_s,
                .description = u"Copper wire"_s,
                .priceMinor = 500,
                .costBaseMinor = 250});
    }));
    // Sells two at 500, so the total of 1000 equals the single cash payment. It returns the new
    // sale's id.
    const auto sell = [&] {
        return await(completeSale(terminal.state,
                         {.lines = {{.productId = u"p1"_s,
                              .sku = u"W-1"_s,
                              .description = u"Copper wire"_s,
                              .quantity = 2,
                              .unitPriceMinor = 500}},
                             .totalMinor = 1000,
                             .currencyCode = u"USD"_s,
                             .rateText = u"1000000"_s,
                             .payments = {{u"CASH"_s, 1000}}}))
            .saleId;
    };
    const QString older = sell();
    const QString latest = sell();
    EXPECT_TRUE(await(reprintNeedsApproval(terminal.state, older)));
    EXPECT_FALSE(await(reprintNeedsApproval(terminal.state, latest)));

    const auto printed = [&] {
        QStringList texts;
        // QDir::Time puts the newest file first and Reversed turns that round, so the texts come
        // oldest first.
        const QDir folder(receipts.path());
        for (const QFileInfo &file :
            folder.entryInfoList({u"*.txt"_s}, QDir::Files, QDir::Time | QDir::Reversed)) {
            QFile text(file.filePath());
            EXPECT_TRUE(text.open(QIODevice::ReadOnly));
            texts << QString::fromUtf8(text.readAll());
        }
        return texts;
    };
    const QStringList originals = printed();
    // One receipt per sale, written by automatic printing.
    ASSERT_EQ(originals.size(), 2);
    settings.autoPrintReceipts = false; // a reprint ignores the switch
    terminal.settingsStore.update(settings);
    EXPECT_EQ(
        await(reprintSaleReceipt(terminal.state, latest, std::nullopt)), ReprintResult::printed);

    // If no file contains the word COPY, value(0) gives an empty text, which splits into one line.
    // The size check below then fails cleanly instead of takeAt reaching outside the list.
    QStringList copyLines = printed().filter(u"COPY"_s).value(0).split(u'\n');
    ASSERT_GT(copyLines.size(), 2);
    // takeAt also removes the mark, so the remaining lines can be compared with an original as a
    // whole.
    EXPECT_EQ(copyLines.takeAt(1), receiptlayout::center(u"*** COPY ***"_s, 42));
    EXPECT_TRUE(originals.contains(copyLines.join(u'\n')));

    settings.printerType = ReceiptPrinterType::disabled;
    terminal.settingsStore.update(settings);
    // With printing disabled the result says so, and the single entry counted below shows that
    // this attempt was not recorded as a reprint.
    EXPECT_EQ(await(reprintSaleReceipt(terminal.state, older, std::nullopt)),
        ReprintResult::printingDisabled);
    const QList<AuditEntry> reprints
        = await(terminal.auditTrail.entries({.kind = QString(AuditKind::receiptReprinted)}));
    ASSERT_EQ(reprints.size(), 1);
    EXPECT_EQ(reprints[0].actor, u"Amy"_s);
    EXPECT_EQ(reprints[0].detail, u"Copy of sale "_s + latest.left(8));
}

} // namespace
