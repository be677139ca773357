// Device settings: how the text fields enter the saved settings, what the rail says for each
// printer type, test prints (copies, refusals, printer failures), the printer list and its
// failures, and the screen in the shell keeping what was typed across type switches.

#include "canned_http_server.h"
#include "data/row_writer.h"
#include "fake_screen_list.h"
#include "loopback_printer.h"
#include "screen_driver.h"
#include "screens/customer_display_controller.h"
#include "screens/settings/settings_controller.h"
#include "scripted_dialog_host.h"
#include "terminal_fixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

// The company name is added beside the store name, and the two differ, so a test can tell which of
// them heads a receipt or fills the header hint.
QHash<QString, QString> credentials()
{
    QHash<QString, QString> stored = enrolledCredentials(u"Mukuvisi Store"_s);
    stored.insert(u"orvane.companyName"_s, u"Mukuvisi Hardware"_s);
    return stored;
}

// The lister that open() uses unless a test passes another. Its order matters: behind the default
// entry, Front desk is choice 1 and Kitchen choice 2.
QStringList installedPrinters()
{
    return {u"Front desk"_s, u"Kitchen"_s};
}

// Members are built in the order declared and destroyed in reverse. Screens made in a test body
// hold pointers to the notices and dialogs here, and being locals of the test they are gone before
// these members are.
class SettingsTest : public testing::Test
{
protected:
    // QSettings outlives a test, so values left by the previous one are wiped first. The terminal
    // is already built when this runs, hence the explicit load after the clear; the other way
    // round the store would keep the old values in memory.
    void SetUp() override
    {
        QSettings().clear();
        terminal.state.settingsStore().load();
        await(terminal.session.load());
    }

    // The settings screen as it opens over the stored settings.
    std::unique_ptr<SettingsController> open(
        SettingsController::PrinterLister listPrinters = installedPrinters)
    {
        auto screen = std::make_unique<SettingsController>(terminal.state, listPrinters, screens);
        // Notices and dialogs are attached before start(), because listing the printers can fail
        // and that failure is reported as a notice.
        screen->setNotices(&notices);
        screen->setDialogs(&dialogs);
        screen->start();
        // The printer list is filled in after start() returns, so tests that read the choices need
        // it finished. EXPECT is used because the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(waitUntil([&] { return !screen->loadingPrinters(); }));
        return screen;
    }

    // Writes straight to the store, past the screen and its approval. Tests use it to set the
    // starting state, or to change settings underneath a running controller.
    void store(PosTerminalSettingsChanges changes)
    {
        PosSettingsStore &settings = terminal.state.settingsStore();
        settings.update(settings.settings().copyWith(changes));
    }

    // Reads the store and not the screen's draft, so an expectation on it tells what was really
    // saved.
    const PosTerminalSettings &stored() { return terminal.state.settingsStore().settings(); }

    // Saved with a supervisor's approval, as at the register.
    void save(SettingsController &screen)
    {
        // Assigning instead of appending leaves exactly one approval waiting, whatever earlier
        // saves did with theirs.
        dialogs.approvals = {supervisor};
        await(screen.saveNow());
    }

    // The screen takes a printer type as a list index, and the tests pass the enumerator's own
    // value. That holds as long as the list and the enum keep the same order.
    static int typeIndex(ReceiptPrinterType type) { return int(type); }

    // Declared before the terminal because the terminal's initializer asks it for its address.
    CannedHttpServer server;
    UiTerminal terminal{server.url(u"/api"_s), credentials()};
    NoticeQueue notices;
    ScriptedDialogHost dialogs;
    FakeScreenList screens{{u"DP-1"_s, u"HDMI-1"_s}}; // the cashier's window is on DP-1
    // The full name is what the saved notice and the audit entry are expected to quote.
    const Employee supervisor{
        .id = u"sup"_s, .fullName = u"Farai Ncube"_s, .role = u"SUPERVISOR"_s, .pinHash = {}};
};

TEST_F(SettingsTest, ThePortIsReadAsAWholeNumberWithinTheTcpRange)
{
    // Text that is no whole number gives 9100, a number out of range moves to the nearest end
    // (70000 to 65535, -20 to 1), and outer spaces are ignored. "91.5" is not rounded but counts
    // as no whole number.
    const std::vector<std::pair<QString, int>> cases{{u"abc"_s, 9100}, {u"70000"_s, 65535},
        {u"0"_s, 1}, {u" 9101 "_s, 9101}, {u""_s, 9100}, {u"-20"_s, 1}, {u"91.5"_s, 9100}};
    for (const auto &[typed, saved] : cases) {
        // Each round opens over what the round before saved, so the order of cases matters: the
        // empty text follows a saved 9101 and still gives 9100, which shows that the fallback is
        // the fixed default and not the last stored port.
        const auto screen = open();
        screen->setPortText(typed);
        save(*screen);
        EXPECT_EQ(stored().networkPort, saved) << typed.toStdString();
        EXPECT_EQ(screen->portText(), QString::number(saved)) << "the field shows what was saved";
    }
    // A second store has to read the persisted settings, as it shares no memory with the
    // terminal's own. It should find what the last case, "91.5", left behind.
    PosSettingsStore reread;
    reread.load();
    EXPECT_EQ(reread.settings().networkPort, 9100);
}

TEST_F(SettingsTest, HostAndFolderAreSavedTrimmedTheHeaderAsTyped)
{
    const auto screen = open();
    screen->setPrinterTypeIndex(typeIndex(ReceiptPrinterType::fileReceipt));
    // The host is set although the chosen type writes to a folder: fields that belong to another
    // type are saved as well, so switching back later finds them.
    screen->setHostText(u"  192.168.1.50 "_s);
    screen->setHeaderText(u"  Till 3  "_s);
    screen->setFolderText(u" /srv/receipts  "_s);
    // Setters touch the draft alone. The stored type is still the one that cleared settings load
    // with.
    EXPECT_EQ(stored().printerType, ReceiptPrinterType::windowsSystem) << "nothing before saving";

    save(*screen);
    EXPECT_EQ(notices.current(), u"Settings saved, approved by Farai Ncube."_s);
    EXPECT_EQ(stored().printerType, ReceiptPrinterType::fileReceipt);
    EXPECT_EQ(stored().networkHost, u"192.168.1.50"_s);
    // The outer spaces stay in the stored header, while the hint checked below trims them for
    // display.
    EXPECT_EQ(stored().receiptHeader, u"  Till 3  "_s);
    EXPECT_EQ(stored().fileOutputDirectory, u"/srv/receipts"_s);
    EXPECT_EQ(screen->targetText(), u"/srv/receipts"_s);
    EXPECT_EQ(screen->headerHint(), u"Till 3"_s);
}

TEST_F(SettingsTest, ASaveTheStorageRefusesIsReported)
{
    // A directory where the preference file belongs cannot be written, even by root.
    const QString path = QSettings().fileName();
    // Any existing file has to go first, since mkpath cannot create a directory where a file
    // stands.
    QFile::remove(path);
    // ASSERT stops the test here if the obstacle is not in place, as the save below would then
    // have nothing to fail on.
    ASSERT_TRUE(QDir().mkpath(path));
    const auto screen = open();
    save(*screen);
    // Removed before the expectation is checked, so that the path is free again for later tests
    // whatever the outcome.
    QDir(path).removeRecursively();
    EXPECT_EQ(notices.current(),
        u"Settings not saved: The terminal settings file %1 cannot be read or written."_s.arg(
            path));
}

TEST_F(SettingsTest, TheRailDescribesTheDraft)
{
    // The details leave out the printer type and paper width, which the loop fills in for each
    // case.
    struct Case {
        ReceiptPrinterType type;
        PosTerminalSettingsChanges details;
        QString target;
        bool paperWidthShown;
    };
    const std::vector<Case> cases{
        {ReceiptPrinterType::networkEscPos, {.networkHost = u"10.0.0.7"_s}, u"10.0.0.7:9100"_s,
            true},
        {ReceiptPrinterType::networkEscPos, {}, u"Thermal — Network (LAN/Wi‑Fi)"_s, true},
        {ReceiptPrinterType::usbEscPos, {.windowsPrinterName = u"XP-80"_s}, u"XP-80"_s, true},
        {ReceiptPrinterType::serialEscPos, {.serialPort = u"COM3"_s, .serialBaudRate = 19200},
            u"COM3 @ 19200"_s, true},
        {ReceiptPrinterType::bluetoothEscPos, {.bluetoothDeviceName = u"MPT-II"_s}, u"MPT-II"_s,
            true},
        {ReceiptPrinterType::bluetoothEscPos, {}, u"Thermal — Bluetooth"_s, true},
        {ReceiptPrinterType::windowsSystem, {}, u"Default system printer"_s, false},
        {ReceiptPrinterType::fileReceipt, {}, u"Documents/OrvaneReceipts"_s, false},
        {ReceiptPrinterType::console, {}, u"Debug console (development)"_s, true},
        {ReceiptPrinterType::disabled, {}, u"Printing disabled"_s, false},
    };
    for (const Case &c : cases) {
        // Changes are laid over the settings already stored, so each case starts from cleared
        // ones. Otherwise the host of the first case would survive into the second, which expects
        // the description of a network printer without a host.
        QSettings().clear();
        terminal.state.settingsStore().load();
        PosTerminalSettingsChanges changes = c.details;
        changes.printerType = c.type;
        changes.paperWidth = ReceiptPaperWidth::mm58;
        store(changes);
        const auto screen = open();
        const std::string name = storedName(c.type).toStdString();
        EXPECT_EQ(screen->targetText(), c.target) << name;
        // The headline depends on whether printing is disabled and not on whether the details are
        // complete: a network printer without a host still reads "Printer ready".
        EXPECT_EQ(screen->headline(),
            c.type == ReceiptPrinterType::disabled ? u"Printing off"_s : u"Printer ready"_s)
            << name;
        QStringList labels;
        for (const QVariant &row : screen->identityRows())
            labels.append(row.toMap().value(u"label"_s).toString());
        // These four rows appear for every type in the table; the paper width, where shown, comes
        // last, which the check on the last row relies on.
        QStringList expected{u"Store"_s, u"Company"_s, u"Terminal ID"_s, u"Copies per sale"_s};
        if (c.paperWidthShown)
            expected.append(u"Paper width"_s);
        EXPECT_EQ(labels, expected) << name;
        if (c.paperWidthShown)
            EXPECT_EQ(screen->identityRows().last().toMap().value(u"value"_s), u"58 mm"_s);
    }
}

TEST_F(SettingsTest, TheIdentityRowsShowADashForWhatIsMissing)
{
    // This session replaces the one loaded in SetUp and carries neither a company nor a store
    // name, so the first two rows have nothing to show. The closing "1" is the default number of
    // copies.
    await(terminal.session.save({.branchId = u"b1"_s,
        .tenantId = u"ten"_s,
        .terminalId = u"t1"_s,
        .terminalToken = u"tok"_s}));
    const auto screen = open();
    QStringList values;
    for (const QVariant &row : screen->identityRows())
        values.append(row.toMap().value(u"value"_s).toString());
    EXPECT_EQ(values, (QStringList{u"—"_s, u"—"_s, u"t1"_s, u"1"_s}));
}

TEST_F(SettingsTest, TheHeaderHintFallsBackToTheEnrolmentNames)
{
    struct Case {
        QString header;
        std::optional<QString> company;
        std::optional<QString> store;
        QString hint;
    };
    // The order is the trimmed header, then the company, then the store, then a fixed name. A
    // header of spaces counts as empty, so the second case falls through to the company.
    const std::vector<Case> cases{
        {u"  Till 3 "_s, u"Mukuvisi Hardware"_s, u"Mukuvisi Store"_s, u"Till 3"_s},
        {u"   "_s, u"Mukuvisi Hardware"_s, u"Mukuvisi Store"_s, u"Mukuvisi Hardware"_s},
        {u""_s, std::nullopt, u"Mukuvisi Store"_s, u"Mukuvisi Store"_s},
        {u""_s, std::nullopt, std::nullopt, u"Orvane Rurore"_s},
    };
    for (const Case &c : cases) {
        // The whole session is saved again for each case, so a name left unset is really missing
        // and not carried over from the case before.
        await(terminal.session.save({.branchId = u"b1"_s,
            .companyName = c.company,
            .storeName = c.store,
            .tenantId = u"ten"_s,
            .terminalId = u"t1"_s,
            .terminalToken = u"tok"_s}));
        store({.receiptHeader = c.header});
        // A new screen is opened after both saves, so the hint comes from this case's header and
        // names.
        EXPECT_EQ(open()->headerHint(), c.hint) << c.header.toStdString();
    }
}

TEST_F(SettingsTest, ATestPrintSendsEveryCopyWhateverAutoPrintSays)
{
    LoopbackPrinter printer;
    const auto screen = open();
    screen->setPrinterTypeIndex(typeIndex(ReceiptPrinterType::networkEscPos));
    screen->setAutoPrint(false);
    // The index counts from zero, so 2 means three copies, the number of streams awaited below.
    screen->setCopiesIndex(2);
    // The spaces show that a test print trims the host too, although nothing has been saved.
    screen->setHostText(u" 127.0.0.1 "_s);
    screen->setPortText(QString::number(printer.port()));

    await(screen->testPrintNow());
    const QList<QByteArray> streams = printer.streams(3);
    // ASSERT, because the loop below would pass without checking anything if no stream had
    // arrived.
    ASSERT_EQ(streams.size(), 3);
    for (const QByteArray &stream : streams) {
        EXPECT_TRUE(stream.contains("Sale TEST-001"));
        EXPECT_TRUE(stream.contains("Mukuvisi Hardware")) << "the company heads it";
        EXPECT_TRUE(stream.contains("22.50 USD"));
    }
    EXPECT_EQ(notices.current(), u"Test receipt sent to printer."_s);
    EXPECT_FALSE(screen->testing());
    EXPECT_EQ(stored().printerType, ReceiptPrinterType::windowsSystem) << "a test saves nothing";
}

TEST_F(SettingsTest, ATestPrintThatCannotPrintSaysWhy)
{
    struct Case {
        ReceiptPrinterType type;
        QString host;
        QString notice;
    };
    // Each type is refused for its own reason. The disabled case is given a usable host, so the
    // type alone causes its refusal, and a host of spaces counts as none.
    const std::vector<Case> cases{
        {ReceiptPrinterType::disabled, u"127.0.0.1"_s,
            u"Select a printer type to test printing."_s},
        {ReceiptPrinterType::networkEscPos, u"   "_s,
            u"Enter the printer IP address or hostname."_s},
        {ReceiptPrinterType::usbEscPos, {}, u"Select the Windows printer for this device."_s},
    };
    for (const Case &c : cases) {
        const auto screen = open();
        screen->setPrinterTypeIndex(typeIndex(c.type));
        screen->setHostText(c.host);
        await(screen->testPrintNow());
        EXPECT_EQ(notices.current(), c.notice);
        // The busy flag must be down again after a refusal as well, not just after a finished
        // print.
        EXPECT_FALSE(screen->testing());
        // Dismissed so that the next round reads its own notice and not this one.
        notices.dismiss();
    }
}

TEST_F(SettingsTest, ThePrinterListOffersTheDefaultThenTheInstalledPrinters)
{
    store({.printerType = ReceiptPrinterType::usbEscPos});
    const auto screen = open();
    EXPECT_EQ(screen->printerChoices(),
        (QStringList{u"Default system printer"_s, u"Front desk"_s, u"Kitchen"_s}));
    EXPECT_EQ(screen->printerChoiceIndex(), 0);
    EXPECT_EQ(screen->printerFieldLabel(), u"Windows printer (USB thermal)"_s);
    // Choice 2 is the second installed printer, because the default takes place 0.
    screen->setPrinterChoiceIndex(2);
    EXPECT_EQ(screen->draft().windowsPrinterName, u"Kitchen"_s);
    EXPECT_EQ(screen->targetText(), u"Kitchen"_s);
    screen->setPrinterChoiceIndex(0);
    // The default is kept as an empty name, not as the label shown in the list.
    EXPECT_EQ(screen->draft().windowsPrinterName, QString());

    // A chosen printer that is gone stays visible and chosen rather than passing for the default.
    store({.windowsPrinterName = u"Back office"_s});
    const auto reopened = open();
    EXPECT_EQ(reopened->printerChoices().last(), u"Back office"_s);
    // The missing printer is appended after the default and the two installed ones, which puts it
    // at index 3.
    EXPECT_EQ(reopened->printerChoiceIndex(), 3);
}

TEST_F(SettingsTest, AFailingPrinterListLeavesOnlyTheDefault)
{
    // The return type is spelled out because a body that just throws would be deduced as returning
    // void, which does not fit the lister. open() still waits for loading to end, so a failure has
    // to clear that flag too.
    const auto screen = open(
        []() -> QStringList { throw std::runtime_error("The print spooler is not running."); });
    EXPECT_EQ(screen->printerChoices(), QStringList{u"Default system printer"_s});
    EXPECT_FALSE(screen->loadingPrinters());
    // Waited for separately, since open() waits on the loading flag and not on the notice. The
    // text after the colon is the exception's own message.
    EXPECT_TRUE(waitUntil([&] { return !notices.current().isEmpty(); }));
    EXPECT_EQ(notices.current(), u"Could not list printers: The print spooler is not running."_s);
}

// A port outside COM1–COM8 (an adapter numbered further, a device path) shows itself even while
// unplugged; a rate outside the list shows as the first entry but stays stored.
TEST_F(SettingsTest, SerialChoicesOutsideTheListsStayStored)
{
    store({.printerType = ReceiptPrinterType::serialEscPos,
        .serialPort = u"/dev/ttyUSB7"_s,
        .serialBaudRate = 14400});
    const auto screen = open();
    // Just the first eight entries are compared; what follows them is left open, apart from the
    // stored port, which is looked up through its index.
    EXPECT_EQ(screen->comPorts().mid(0, 8),
        QStringList({u"COM1"_s, u"COM2"_s, u"COM3"_s, u"COM4"_s, u"COM5"_s, u"COM6"_s, u"COM7"_s,
            u"COM8"_s}));
    EXPECT_EQ(screen->comPorts().at(screen->comPortIndex()), u"/dev/ttyUSB7"_s);
    EXPECT_EQ(screen->baudRateIndex(), 0);
    EXPECT_EQ(screen->flowControlLabels(), QStringList({u"None"_s, u"Hardware (RTS/CTS)"_s}));
    EXPECT_EQ(screen->flowControlIndex(), 0);
    // Saving with the rate list untouched must write back 14400, although index 0 is what the list
    // shows. The index is therefore a view of the draft and not its source until somebody picks an
    // entry.
    save(*screen);
    EXPECT_EQ(stored().serialPort, u"/dev/ttyUSB7"_s);
    EXPECT_EQ(stored().serialBaudRate, 14400);

    // Indexes count from zero: 2 is COM3, and 3 is the rate 115200.
    screen->setComPortIndex(2);
    screen->setBaudRateIndex(3);
    screen->setFlowControlIndex(1);
    EXPECT_EQ(screen->targetText(), u"COM3 @ 115200"_s);
    save(*screen);
    EXPECT_EQ(stored().serialFlowControl, SerialFlowControl::hardware);
}

TEST_F(SettingsTest, ThePreviewFollowsTheHeaderAndThePaperWidth)
{
    const auto screen = open();
    screen->setHeaderText(u"Corner Shop"_s);
    const QStringList wide = screen->previewText().split(u'\n');
    EXPECT_EQ(wide.first().trimmed(), u"Corner Shop"_s);
    // The line is padded to the full paper width: "Corner Shop" has 11 characters, so 31 of the 42
    // are spaces. On the narrow paper the same line shrinks to 32.
    EXPECT_EQ(wide.first().size(), 42);
    screen->setPaperWidthIndex(0);
    EXPECT_EQ(screen->previewText().split(u'\n').first().size(), 32);
    EXPECT_EQ(screen->previewColumns(), 32);
    // The logo may not be there as soon as the screen opens, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return !screen->previewLogo().isEmpty(); }))
        << "the default logo, as printed";
    EXPECT_TRUE(screen->previewLogo().startsWith(u"data:image/png;base64,"_s));
}

// The preview shows what the chosen character set prints: a code page without "€" prints "?";
// outputs that take text print it as typed. The drawer's options belong to printers with a port.
TEST_F(SettingsTest, ThePreviewPrintsThroughTheCharacterSetAndTheDrawerFollowsThePrinter)
{
    const auto screen = open();
    // The two special characters behave differently: code page 437 has "é" but no "€", so its
    // expected header loses just the last character.
    screen->setHeaderText(u"Café 5 €"_s);
    screen->setPrinterTypeIndex(typeIndex(ReceiptPrinterType::networkEscPos));
    EXPECT_TRUE(screen->speaksEscPos());
    EXPECT_TRUE(screen->openCashDrawer());
    const struct {
        PrinterCharacterSet set;
        const char16_t *header;
    } cases[]
        = {{PrinterCharacterSet::utf8, u"Café 5 €"}, {PrinterCharacterSet::cp437, u"Café 5 ?"},
            {PrinterCharacterSet::cp858, u"Café 5 €"}, {PrinterCharacterSet::cp1252, u"Café 5 €"}};
    // The order matters beyond the loop: the last set, cp1252, stays in the draft and is what the
    // save below is expected to store.
    for (const auto &c : cases) {
        screen->setCharacterSetIndex(int(c.set));
        EXPECT_EQ(
            screen->previewText().split(u'\n').first().trimmed(), QString::fromUtf16(c.header))
            << storedName(c.set).toStdString();
    }
    // The drawer options are changed while the network type is chosen, then the type is switched
    // to one without them. The save must still keep both, so hiding an option does not reset it.
    screen->setCashDrawerPinIndex(1);
    screen->setOpenCashDrawer(false);
    screen->setPrinterTypeIndex(typeIndex(ReceiptPrinterType::fileReceipt));
    EXPECT_FALSE(screen->speaksEscPos());
    EXPECT_EQ(screen->previewText().split(u'\n').first().trimmed(), u"Café 5 €"_s);
    save(*screen);
    const PosTerminalSettings saved = terminal.state.settingsStore().settings();
    EXPECT_EQ(saved.characterSet, PrinterCharacterSet::cp1252);
    EXPECT_EQ(saved.cashDrawerPin, CashDrawerPin::pin5);
    EXPECT_FALSE(saved.openCashDrawer);
}

// The customer display is off or a screen other than the cashier's; a screen unplugged for now
// stays chosen instead of turning the display off. With one screen there is nothing to offer,
// and the screen says why.
TEST_F(SettingsTest, TheCustomerDisplayIsOfferedOnlyOnAnotherScreen)
{
    // Not const, because the test later replaces this screen with one opened over different
    // settings.
    auto screen = open();
    EXPECT_EQ(screen->customerDisplayLabels(), QStringList({u"Off"_s, u"HDMI-1"_s}));
    EXPECT_EQ(screen->customerDisplayIndex(), 0);
    EXPECT_EQ(screen->customerDisplayNote(), QString());
    screen->setCustomerDisplayIndex(1);
    save(*screen);
    EXPECT_EQ(stored().customerDisplayScreen, u"HDMI-1"_s);

    // The open screen has to follow the change by itself. HDMI-1 stays listed although it is gone,
    // because it is still the chosen one.
    screens.unplug(u"HDMI-1"_s);
    EXPECT_EQ(screen->customerDisplayLabels(), QStringList({u"Off"_s, u"HDMI-1"_s}));
    EXPECT_EQ(screen->customerDisplayIndex(), 1);
    EXPECT_EQ(screen->customerDisplayNote(),
        u"HDMI-1 is not connected: the customer display opens there once it is."_s);
    screen->setCustomerDisplayIndex(0);
    save(*screen);
    EXPECT_EQ(stored().customerDisplayScreen, QString());
    // Once unplugged and no longer chosen, HDMI-1 has no reason left to be listed.
    EXPECT_EQ(screen->customerDisplayLabels(), QStringList({u"Off"_s}));
    EXPECT_EQ(screen->customerDisplayNote(),
        u"Only one screen is connected. Connect a second screen for the customer display."_s);

    store({.customerDisplayScreen = u"DP-1"_s}); // chosen when the cashier's window was elsewhere
    screen = open();
    // HDMI-1 is still unplugged here, and DP-1 is listed just because it is stored, although it is
    // the cashier's own screen.
    EXPECT_EQ(screen->customerDisplayLabels(), QStringList({u"Off"_s, u"DP-1"_s}));
    EXPECT_EQ(screen->customerDisplayNote(),
        u"DP-1 shows this window, so the customer display stays closed."_s);
}

// The display opens only on a screen that is not the cashier's; unplugged while shown it closes,
// and it opens again when the screen comes back.
TEST_F(SettingsTest, TheCustomerDisplayClosesWithItsScreenAndReopensWithIt)
{
    using namespace std::chrono_literals;
    // Built once and kept throughout, so every expected change below must reach it through the
    // settings store or the screen list.
    CustomerDisplayController display(terminal.state, screens, 10s, 5s);
    EXPECT_EQ(display.screenIndex(), -1) << "off";
    store({.customerDisplayScreen = u"HDMI-1"_s});
    EXPECT_EQ(display.screenIndex(), 1);
    screens.unplug(u"HDMI-1"_s);
    EXPECT_EQ(display.screenIndex(), -1);
    screens.plug(u"HDMI-2"_s);
    EXPECT_EQ(display.screenIndex(), -1) << "another screen is not the chosen one";
    screens.plug(u"HDMI-1"_s);
    // The screens are now DP-1, HDMI-2 and HDMI-1, so the chosen one moved from index 1 to 2: it
    // is found by name and not by its old position.
    EXPECT_EQ(display.screenIndex(), 2);
    store({.customerDisplayScreen = u"DP-1"_s});
    EXPECT_EQ(display.screenIndex(), -1) << "never over the cashier's window";
}

// A cashier may change the draft, but nothing is stored until a supervisor or manager approves;
// the audit names the approver and every field changed. The manager hub's manager needs nobody.
TEST_F(SettingsTest, SavingAtTheRegisterNeedsAnApprovalRecordedWithEveryFieldChanged)
{
    const auto screen = open();
    screen->setPrinterTypeIndex(typeIndex(ReceiptPrinterType::networkEscPos));
    screen->setCharacterSetIndex(int(PrinterCharacterSet::cp858));
    screen->setCustomerDisplayIndex(1);
    await(screen->saveNow()); // the approval is cancelled
    EXPECT_EQ(dialogs.approvalsAsked, 1);
    EXPECT_EQ(stored().printerType, ReceiptPrinterType::windowsSystem);
    // A cancelled approval leaves no audit entry either.
    EXPECT_TRUE(await(terminal.auditTrail.entries()).isEmpty());

    // Nothing is entered again, so this also shows that the draft survived the cancelled approval.
    // It is the second time approval is asked for.
    save(*screen);
    EXPECT_EQ(stored().characterSet, PrinterCharacterSet::cp858);
    EXPECT_EQ(stored().customerDisplayScreen, u"HDMI-1"_s);
    QList<AuditEntry> audited;
    // The entry may be written after the save has returned, so the trail is polled until it holds
    // something.
    EXPECT_TRUE(
        waitUntil([&] { return !(audited = await(terminal.auditTrail.entries())).isEmpty(); }));
    ASSERT_EQ(audited.size(), 1);
    EXPECT_EQ(audited[0].kind, QString(AuditKind::settingsChanged));
    EXPECT_EQ(audited[0].approver, u"Farai Ncube"_s);
    EXPECT_EQ(audited[0].detail, u"Changed: Printer type, Character set, Customer display"_s);

    await(terminal.session.saveManager(u"token"_s, u"Rudo Manager"_s));
    screen->setCopiesIndex(1);
    await(screen->saveNow());
    // The count stands at 2 from the cancelled and the approved save, so an unchanged count means
    // the manager was not asked.
    EXPECT_EQ(dialogs.approvalsAsked, 2) << "the hub's manager saves without a PIN";
    EXPECT_EQ(stored().copies, 2);
}

// The screen inside the signed-in shell: the typed host lives in its field while the type
// changes, and "Printing off" takes the connection card away.
TEST_F(SettingsTest, TheShellScreenKeepsTheTypedHostAcrossTypes)
{
    // The cashier must exist in the database before the login below can succeed. The hash is
    // computed in the capture, so the job carries the finished value with it.
    await(terminal.database.run([hash = bcryptHash("1234")](SQLite::Database &db) {
        insertRow(db,
            PartialEmployee{
                .id = u"amy"_s, .fullName = u"Amy Moyo"_s, .role = u"CASHIER"_s, .pinHash = hash});
    }));
    ASSERT_TRUE(await(terminal.state.loginWithPin(u"amy"_s, u"1234"_s)));
    // Stored before the window opens, so that the settings screen starts with its host field
    // present.
    store({.printerType = ReceiptPrinterType::networkEscPos});
    UiWindow window(terminal.state);
    ASSERT_TRUE(window.openSection(u"settings"_s));
    QQuickItem *settingsScreen = window.waitForItem(u"settingsScreen"_s);
    ASSERT_NE(settingsScreen, nullptr);
    // The controller belongs to the screen item; the pointer is borrowed and is good for as long
    // as that item lives.
    auto *controller = settingsScreen->findChild<SettingsController *>();
    ASSERT_NE(controller, nullptr);

    window.typeText(u"hostField"_s, u"10.0.0.7"_s);
    EXPECT_EQ(controller->hostText(), u"10.0.0.7"_s);
    controller->setPrinterTypeIndex(typeIndex(ReceiptPrinterType::windowsSystem));
    EXPECT_TRUE(waitUntil([&] { return window.item(u"systemPrinterChooser"_s); }));
    // The field itself is gone, not merely hidden, so the typed host has to be kept in the
    // controller to come back.
    EXPECT_EQ(window.item(u"hostField"_s), nullptr);
    controller->setPrinterTypeIndex(typeIndex(ReceiptPrinterType::networkEscPos));
    EXPECT_TRUE(waitUntil([&] { return window.item(u"hostField"_s); }));
    // This is read from the field that appeared after switching back, which must have been filled
    // from the controller.
    EXPECT_EQ(window.text(u"hostField"_s), u"10.0.0.7"_s);

    controller->setPrinterTypeIndex(typeIndex(ReceiptPrinterType::disabled));
    // The card goes away some time after the type changes, so its absence is waited for before the
    // headline is read.
    EXPECT_TRUE(waitUntil([&] { return !window.item(u"connectionCard"_s); }));
    EXPECT_EQ(window.text(u"railHeadline"_s), u"Printing off"_s);
}

} // namespace
