// The screens as a user drives them, with clicks and keys on the off-screen window, against the
// sandbox back office: enrol, sign in, the shell, sign out, selling and holding at the register,
// the manager hub, the reset.

#include "loopback_printer.h"
#include "sandbox_process.h"
#include "screen_driver.h"
#include "screens/screen_list.h"
#include "two_screens.h"
#include "virtual_printer_process.h"

#include <QFile>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

using Stage = AppState::TerminalStage;

class ScreenFlowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        await(terminal.state.init());
    }

    // Enrols through the activation screen: letters are refused as they are typed.
    void enrol()
    {
        ASSERT_NE(window.waitForItem(QStringLiteral("activationScreen")), nullptr);
        window.typeText(QStringLiteral("activationCodeField"), QStringLiteral("12a34b56"));
        EXPECT_EQ(window.text(QStringLiteral("activationCodeField")), QStringLiteral("123456"));
        window.key(Qt::Key_7); // a seventh digit is not taken
        EXPECT_EQ(window.text(QStringLiteral("activationCodeField")), QStringLiteral("123456"));
        window.click(QStringLiteral("activateButton"));
        ASSERT_NE(window.waitForItem(QStringLiteral("loginScreen"), 20000), nullptr);
    }

    QString tooltip(const QString &button) { return window.property(button, "tooltip").toString(); }

    // Receipts go to the network printer on `printerPort`; enrolled, and the cashier at the
    // register.
    void signInToTheRegister(quint16 printerPort)
    {
        PosTerminalSettings settings = terminal.state.settingsStore().settings();
        settings.printerType = ReceiptPrinterType::networkEscPos;
        settings.networkHost = QStringLiteral("127.0.0.1");
        settings.networkPort = printerPort;
        terminal.state.settingsStore().update(settings);
        enrol();
        for (const Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4})
            window.key(key);
        ASSERT_NE(window.waitForItem(QStringLiteral("productCard_GRO-1001"), 20000), nullptr);
    }

    // A barcode scanner types the code and Enter into whatever has the focus.
    // The code is looked up in the database; the field clears once it has been.
    void scan(const QString &code)
    {
        window.scan(code);
        EXPECT_TRUE(waitUntil([&] { return window.text(QStringLiteral("searchField")).isEmpty(); }))
            << code.toStdString();
    }

    QString cartTotal() { return window.text(QStringLiteral("cartTotal")); }

    // Where the named item stands in the window.
    QPointF placeOf(const QString &name)
    {
        QQuickItem *found = window.item(name);
        return found ? found->mapToScene(QPointF()) : QPointF(-1, -1);
    }

    // Notices take their turn, a few seconds each, so a late one may wait behind two others.
    bool noticeShows(const QString &text)
    {
        return waitUntil([&] { return window.text(QStringLiteral("noticeText")) == text; }, 20000);
    }

    // One unit of `sku` paid by card.
    void sellByCard(const char *sku)
    {
        window.click(QStringLiteral("productCard_") + QLatin1String(sku));
        window.click(QStringLiteral("takePaymentButton"));
        window.click(QStringLiteral("methodTile_card"));
        window.click(QStringLiteral("paymentCompleteButton"));
    }

    bool hasFocus(const QString &name) { return window.property(name, "activeFocus").toBool(); }

    // Tab until the named item has the focus; false when it never does.
    bool tabTo(const QString &name)
    {
        for (int i = 0; i < 60 && !hasFocus(name); ++i)
            window.key(Qt::Key_Tab);
        return hasFocus(name);
    }

    SandboxProcess sandbox{{.tls = true}};
    UiTerminal terminal{QUrl(sandbox.baseUrl()), {}, sandbox.certificatePath()};
    UiWindow window{terminal.state};
};

TEST_F(ScreenFlowsTest, EnrolSignInSwitchThemeAndSignOut)
{
    enrol();
    ASSERT_TRUE(waitUntil([&] { return window.text(QStringLiteral("storeName")) != ""; }));
    EXPECT_EQ(window.text(QStringLiteral("storeName")), QStringLiteral("Mukuvisi Harare CBD"));

    // A wrong PIN on the pad: the banner, and the dots are empty again. The banner moves
    // nothing the cashier taps.
    const QStringList tapped{QStringLiteral("pinPad"), QStringLiteral("signInButton"),
        QStringLiteral("managerSignInButton"), QStringLiteral("resetTerminalButton")};
    window.nextFrame();
    QList<QPointF> before;
    for (const QString &name : tapped)
        before.append(placeOf(name));
    for (const char *digit : {"9", "9", "9", "9"})
        window.click(QStringLiteral("pinKey") + QLatin1String(digit));
    ASSERT_NE(window.waitForItem(QStringLiteral("signInBanner")), nullptr);
    EXPECT_EQ(terminal.state.errorText(), QStringLiteral("Invalid PIN"));
    EXPECT_EQ(window.property(QStringLiteral("pinPad"), "pin").toString(), QString());
    ASSERT_TRUE(waitUntil([&] { return !window.property(u"loginScreen"_s, "shaking").toBool(); }));
    for (int i = 0; i < tapped.size(); ++i)
        EXPECT_EQ(placeOf(tapped[i]), before[i]) << tapped[i].toStdString();

    // The right one on the keyboard, main row and keypad; the fourth digit signs in.
    window.key(Qt::Key_1);
    window.key(Qt::Key_2, Qt::KeypadModifier);
    window.key(Qt::Key_3);
    window.key(Qt::Key_Backspace);
    window.key(Qt::Key_3, Qt::KeypadModifier);
    window.key(Qt::Key_4);
    ASSERT_NE(window.waitForItem(QStringLiteral("posTerminalShell"), 20000), nullptr);
    EXPECT_EQ(window.text(QStringLiteral("headerText")),
        QStringLiteral("Store: Mukuvisi Harare CBD  |  Cashier: Tendai Moyo"));
    EXPECT_EQ(window.text(QStringLiteral("onlineText")), QStringLiteral("Online"));
    EXPECT_NE(window.item(QStringLiteral("posScreen")), nullptr);

    // The sidebar opens and a section is chosen.
    window.click(QStringLiteral("menuButton"));
    EXPECT_EQ(tooltip(QStringLiteral("menuButton")), QStringLiteral("Collapse menu"));
    window.click(QStringLiteral("sidebarItem_sync"));
    ASSERT_NE(window.waitForItem(QStringLiteral("syncQueueScreen")), nullptr);

    // Dark to light, and the choice is stored.
    EXPECT_EQ(tooltip(QStringLiteral("themeButton")), QStringLiteral("Switch to light mode"));
    window.click(QStringLiteral("themeButton"));
    ASSERT_TRUE(
        waitUntil([&] { return tooltip(QStringLiteral("themeButton")) == "Switch to dark mode"; }));
    EXPECT_EQ(terminal.state.settingsStore().themeMode(), ThemeMode::light);

    // Signing out returns to the sign-in at once; signing in again starts afresh.
    window.click(QStringLiteral("signOutButton"));
    ASSERT_NE(window.waitForItem(QStringLiteral("loginScreen")), nullptr);
    for (const Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3})
        window.key(key);
    window.key(Qt::Key_Enter, Qt::KeypadModifier); // three digits: Enter does nothing
    QTest::qWait(100);
    EXPECT_EQ(terminal.state.stage(), Stage::needsLogin);
    window.key(Qt::Key_4);
    ASSERT_NE(window.waitForItem(QStringLiteral("posScreen"), 20000), nullptr);
    EXPECT_EQ(tooltip(QStringLiteral("menuButton")), QStringLiteral("Expand menu"));
}

TEST_F(ScreenFlowsTest, SellsHoldsAndRecallsAtTheRegister)
{
    VirtualPrinterProcess printer;
    signInToTheRegister(printer.port());

    // Two bags of sugar paid by card: recorded, printed (the printer files its picture and
    // text), synced.
    window.click(QStringLiteral("productCard_GRO-1001"));
    window.click(QStringLiteral("productCard_GRO-1001"));
    EXPECT_EQ(window.text(QStringLiteral("cartTotal")), QStringLiteral("USD 7.00"));
    window.click(QStringLiteral("takePaymentButton"));
    window.click(QStringLiteral("methodTile_card"));
    window.click(QStringLiteral("paymentCompleteButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Sale complete (card) — receipt printed.")))
        << window.text(QStringLiteral("noticeText")).toStdString();
    EXPECT_TRUE(noticeShows(QStringLiteral("Synced to server.")))
        << window.text(QStringLiteral("noticeText")).toStdString();
    int exitCode = -1;
    EXPECT_TRUE(printer.finish(&exitCode).startsWith(QStringLiteral("Receipt 1: ")));
    EXPECT_EQ(exitCode, 0) << printer.errors().toStdString();
    const QStringList filed = printer.folder().entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(filed.size(), 2);
    EXPECT_TRUE(filed.first().endsWith(QStringLiteral(".png")));
    QFile text(printer.folder().filePath(filed.last()));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray printed = text.readAll();
    EXPECT_TRUE(printed.contains("White sugar 2kg"));
    EXPECT_TRUE(printed.contains("7.00 USD"));
    EXPECT_EQ(window.text(QStringLiteral("cartTotal")), QStringLiteral("USD 0.00"));

    // A cart held, recalled from the held sales, and back in the register.
    window.click(QStringLiteral("productCard_GRO-1003"));
    window.click(QStringLiteral("holdSaleButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Sale held — recall from Held Sales.")));
    EXPECT_TRUE(waitUntil([this] { return window.text(u"badgeText_held"_s) == u"1"_s; }))
        << "counted at once, before the held sales are opened";
    ASSERT_TRUE(window.openSection(u"held"_s));
    window.click(QStringLiteral("recallButton_0"));
    ASSERT_NE(window.waitForItem(QStringLiteral("posScreen")), nullptr);
    EXPECT_TRUE(waitUntil(
        [this] { return window.text(QStringLiteral("cartTotal")) == QStringLiteral("USD 5.20"); }));
}

// Nobody clicks the search field: every scan lands in it, whatever was tapped before.
TEST_F(ScreenFlowsTest, ScansLandInTheSearchFieldWhateverWasTappedBefore)
{
    LoopbackPrinter printer;
    signInToTheRegister(printer.port());
    scan(QStringLiteral("GRO-1001"));
    EXPECT_EQ(cartTotal(), QStringLiteral("USD 3.50"));

    const std::vector<std::pair<const char *, const char *>> tapsThenTotals{
        {"plus_prd_000001", "USD 10.50"}, {"minus_prd_000001", "USD 10.50"},
        {"productCard_GRO-1003", "USD 19.20"}};
    for (const auto &[tapped, total] : tapsThenTotals) {
        window.tap(QLatin1String(tapped));
        scan(QStringLiteral("GRO-1001"));
        EXPECT_EQ(cartTotal(), QLatin1String(total)) << tapped;
    }

    // An unknown code clears for the next scan; Escape clears what was typed.
    scan(QStringLiteral("XYZ-999"));
    EXPECT_TRUE(noticeShows(QStringLiteral("No product with code XYZ-999")));
    EXPECT_EQ(window.text(QStringLiteral("searchField")), QString());
    window.type(QStringLiteral("kg"));
    ASSERT_NE(window.waitForItem(QStringLiteral("productList")), nullptr);
    window.key(Qt::Key_Escape);
    EXPECT_EQ(window.text(QStringLiteral("searchField")), QString());
    ASSERT_NE(window.waitForItem(QStringLiteral("productGrid")), nullptr);

    // Paid in cash with Enter alone, and back to scanning.
    window.click(QStringLiteral("takePaymentButton"));
    ASSERT_NE(window.waitForItem(QStringLiteral("tenderedField")), nullptr);
    window.key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(waitUntil([&] { return cartTotal() == QStringLiteral("USD 0.00"); }));
    EXPECT_TRUE(
        waitUntil([&] { return window.item(QStringLiteral("paymentCompleteButton")) == nullptr; }));
    scan(QStringLiteral("GRO-1003"));
    EXPECT_EQ(cartTotal(), QStringLiteral("USD 5.20"));

    // Held, then back from another section.
    window.click(QStringLiteral("holdSaleButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Sale held — recall from Held Sales.")));
    scan(QStringLiteral("GRO-1001"));
    EXPECT_EQ(cartTotal(), QStringLiteral("USD 3.50"));
    ASSERT_TRUE(window.openSection(u"sync"_s));
    ASSERT_TRUE(window.openSection(u"sale"_s));
    ASSERT_NE(window.waitForItem(QStringLiteral("productCard_GRO-1003")), nullptr);
    ASSERT_EQ(cartTotal(), QStringLiteral("USD 3.50")); // the cart stayed
    scan(QStringLiteral("GRO-1003"));
    EXPECT_EQ(cartTotal(), QStringLiteral("USD 8.70"));
}

// A product sold by serial number asks for the unit's serial, and the scanner's code lands in
// the prompt; a serial already in the cart is refused there, and scans go back to the search
// once it closes.
TEST_F(ScreenFlowsTest, TheSerialPromptTakesTheScanOfTheUnitsBox)
{
    LoopbackPrinter printer;
    signInToTheRegister(printer.port());
    for (int unit = 0; unit < 2; ++unit) {
        scan(QStringLiteral("ELE-7001"));
        ASSERT_NE(window.waitForItem(QStringLiteral("serialField")), nullptr);
        ASSERT_TRUE(window.waitForPopupsOpened());
        window.scan(QStringLiteral("SL300-0001"));
    }
    EXPECT_TRUE(waitUntil([&] {
        return window.text(QStringLiteral("serialError"))
            == QStringLiteral("Serial SL300-0001 is already in the cart.");
    }));
    window.key(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return window.item(QStringLiteral("serialField")) == nullptr; }));
    EXPECT_EQ(cartTotal(), QStringLiteral("USD 15.00"));
    scan(QStringLiteral("GRO-1001"));
    EXPECT_EQ(cartTotal(), QStringLiteral("USD 18.50"));
}

TEST_F(ScreenFlowsTest, ReturnsPartOfASaleWithASupervisorsPinAndWatchesItSync)
{
    LoopbackPrinter printer;
    signInToTheRegister(printer.port());
    for (const char *sku : {"GRO-1001", "GRO-1001", "GRO-1003"})
        window.click(QStringLiteral("productCard_") + QLatin1String(sku));
    window.click(QStringLiteral("takePaymentButton"));
    window.click(QStringLiteral("methodTile_card"));
    window.click(QStringLiteral("paymentCompleteButton"));
    ASSERT_EQ(printer.streams(1).size(), 1);

    // One bag of sugar back: a cashier's PIN is refused, a supervisor's approves.
    ASSERT_TRUE(window.openSection(u"returns"_s));
    ASSERT_NE(window.waitForItem(QStringLiteral("recentInvoice_0")), nullptr);
    window.click(QStringLiteral("recentInvoice_0"));
    ASSERT_NE(window.waitForItem(QStringLiteral("returnMinus_0")), nullptr);
    window.click(QStringLiteral("returnMinus_0"));
    window.click(QStringLiteral("returnMinus_1"));
    EXPECT_EQ(window.text(QStringLiteral("returnQuantity_0")), QStringLiteral("Return 1"));
    window.click(QStringLiteral("processReturnButton"));
    window.click(QStringLiteral("dialogConfirmButton"));
    ASSERT_NE(window.waitForItem(QStringLiteral("supervisorPinPad")), nullptr);
    window.nextFrame();
    const QPointF padAt = placeOf(QStringLiteral("supervisorPinPad"));
    for (const char *digit : {"1", "2", "3", "4"})
        window.click(QStringLiteral("pinKey") + QLatin1String(digit));
    ASSERT_NE(window.waitForItem(QStringLiteral("supervisorPinError")), nullptr);
    EXPECT_EQ(placeOf(QStringLiteral("supervisorPinPad")), padAt); // the refusal moves nothing
    for (const char *digit : {"2", "4", "6", "8"})
        window.click(QStringLiteral("pinKey") + QLatin1String(digit));
    EXPECT_TRUE(noticeShows(QStringLiteral(
        "Return recorded: hand back USD 3.50. Stock restored and refund queued for sync.")))
        << window.text(QStringLiteral("noticeText")).toStdString();
    const QList<QByteArray> receipts = printer.streams(2);
    ASSERT_EQ(receipts.size(), 2);
    EXPECT_TRUE(receipts.last().contains("*** RETURN ***"));
    EXPECT_TRUE(receipts.last().contains("3.50 USD"));

    // Sale and return both reached the back office.
    ASSERT_TRUE(window.openSection(u"sync"_s));
    EXPECT_TRUE(waitUntil([&] {
        return window.text(QStringLiteral("syncHeadline")) == QStringLiteral("All events synced");
    }));
    window.click(QStringLiteral("syncNowButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Queue is up to date.")));
}

// The customer display on the screen beside the cashier's: it follows the cart and shows the
// change, and the cashier's window keeps the keyboard, so scans still land.
TEST_F(ScreenFlowsTest, TheCustomerDisplayFollowsTheSaleAndNeverTakesTheKeyboard)
{
    PosTerminalSettings settings = terminal.state.settingsStore().settings();
    settings.customerDisplayScreen = SystemScreenList::instance().customerScreens().value(0);
    terminal.state.settingsStore().update(settings);
    LoopbackPrinter printer;
    signInToTheRegister(printer.port());
    auto *display = window.window().findChild<QQuickWindow *>(u"customerDisplayWindow"_s);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(display));
    EXPECT_EQ(display->screen()->name(), u"HDMI-1"_s);
    EXPECT_EQ(display->geometry(), display->screen()->geometry()) << "it fills its screen";
    EXPECT_NE(display->screen(), window.window().screen());
    const auto shown = [display](const QString &name) {
        QQuickItem *found = findItem(display->contentItem(), name);
        return found ? found->property("text").toString() : QString();
    };
    EXPECT_EQ(QGuiApplication::focusWindow(), &window.window());

    scan(u"GRO-1001"_s);
    EXPECT_EQ(shown(u"customerTotal"_s), u"USD 3.50"_s);
    window.click(u"takePaymentButton"_s);
    window.typeText(u"tenderedField"_s, u"5"_s);
    window.key(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return shown(u"customerChange"_s) == u"USD 1.50"_s; }));
    EXPECT_EQ(shown(u"customerDue"_s), u"USD 3.50"_s);

    EXPECT_EQ(QGuiApplication::focusWindow(), &window.window());
    EXPECT_TRUE(waitUntil([&] { return window.item(u"paymentCompleteButton"_s) == nullptr; }));
    scan(u"GRO-1003"_s);
    EXPECT_EQ(cartTotal(), u"USD 5.20"_s);
    EXPECT_EQ(shown(u"customerTotal"_s), u"USD 5.20"_s);

    // Off in the settings: the window goes.
    settings.customerDisplayScreen.clear();
    terminal.state.settingsStore().update(settings);
    EXPECT_TRUE(waitUntil(
        [&] { return !window.window().findChild<QQuickWindow *>(u"customerDisplayWindow"_s); }));
}

// The receipt's QR code, scanned the moment the returns screen opens, opens its sale: nobody
// taps the invoice field first.
TEST_F(ScreenFlowsTest, AReceiptScannedOnOpeningReturnsOpensItsSale)
{
    LoopbackPrinter printer;
    signInToTheRegister(printer.port());
    window.click(QStringLiteral("productCard_GRO-1001"));
    window.click(QStringLiteral("takePaymentButton"));
    window.click(QStringLiteral("methodTile_card"));
    window.click(QStringLiteral("paymentCompleteButton"));
    ASSERT_EQ(printer.streams(1).size(), 1);
    const QList<Sale> sales = await(terminal.state.database().recentSales(1));
    ASSERT_EQ(sales.size(), 1);

    // The scanner types while the screen is still fading in.
    window.click(QStringLiteral("sidebarItem_returns"));
    ASSERT_NE(window.waitForItem(QStringLiteral("returnsScreen")), nullptr);
    window.scan(sales.first().id);
    ASSERT_NE(window.waitForItem(QStringLiteral("returnMinus_0")), nullptr);
    EXPECT_EQ(window.text(QStringLiteral("lookupField")), sales.first().id);
}

// Whatever the cashier did last, a scan lands in the register's search and adds its product; its
// Enter never presses the button or answers the dialog a tap or a key left behind.
TEST_F(ScreenFlowsTest, ScansReachTheRegisterAfterEveryDialogNoticeAndSwitch)
{
    LoopbackPrinter printer;
    signInToTheRegister(printer.port());
    const QString themeTooltip = tooltip(u"themeButton"_s);
    const auto cancelSignOut = [this](bool byEscape) {
        window.click(u"signOutButton"_s);
        ASSERT_NE(window.waitForItem(u"dialogCancelButton"_s), nullptr);
        if (byEscape)
            window.key(Qt::Key_Escape);
        else
            window.click(u"dialogCancelButton"_s);
    };
    // The cart is empty only for the first: signing out with a cart asks first.
    const std::vector<std::pair<const char *, std::function<void()>>> before{
        {"the theme switched there and back",
            [&] {
                window.click(u"themeButton"_s);
                window.click(u"themeButton"_s);
            }},
        {"sign-out cancelled with Escape", [&] { cancelSignOut(true); }},
        {"sign-out cancelled with its button", [&] { cancelSignOut(false); }},
        {"the payment dialog closed",
            [&] {
                window.click(u"takePaymentButton"_s);
                ASSERT_NE(window.waitForItem(u"paymentCancelButton"_s), nullptr);
                window.key(Qt::Key_Escape);
            }},
        {"the focus tabbed onto Take payment", [&] { ASSERT_TRUE(tabTo(u"takePaymentButton"_s)); }},
        {"the keyboard help read and closed",
            [&] {
                window.key(Qt::Key_F1);
                window.click(u"shortcutHelpClose"_s);
            }},
        {"a notice",
            [&] {
                scan(u"XYZ-999"_s);
                EXPECT_TRUE(noticeShows(u"No product with code XYZ-999"_s));
            }},
        {"another section and back",
            [&] {
                ASSERT_TRUE(window.openSection(u"sync"_s));
                ASSERT_TRUE(window.openSection(u"sale"_s));
            }},
    };
    int units = 0;
    for (const auto &[what, act] : before) {
        SCOPED_TRACE(what);
        act();
        scan(u"GRO-1001"_s);
        ++units;
        EXPECT_EQ(cartTotal(), u"USD %1"_s.arg(units * 3.5, 0, 'f', 2));
        EXPECT_EQ(window.item(u"dialogTitle"_s), nullptr);
        EXPECT_EQ(window.item(u"paymentTitle"_s), nullptr);
        EXPECT_EQ(terminal.state.stage(), Stage::ready);
        EXPECT_TRUE(hasFocus(u"searchField"_s));
    }
    EXPECT_EQ(tooltip(u"themeButton"_s), themeTooltip);

    // Typed by hand, a key at a time, the code still searches and Enter still adds it.
    for (const QChar c : u"GRO-1003"_s) {
        QTest::keyClick(&window.window(), c.toLatin1());
        QTest::qWait(terminal.state.settingsStore().settings().scanKeyGapMs + 30);
    }
    EXPECT_EQ(window.text(u"searchField"_s), u"GRO-1003"_s);
    window.key(Qt::Key_Return);
    EXPECT_TRUE(
        waitUntil([&] { return cartTotal() == u"USD %1"_s.arg(units * 3.5 + 5.2, 0, 'f', 2); }));
}

// Right after a return the next receipt's scan opens that receipt: it never presses "Process
// return" again, and a scan while the question is open answers nothing.
TEST_F(ScreenFlowsTest, AReceiptScannedAfterAReturnOpensTheNextOne)
{
    LoopbackPrinter printer;
    signInToTheRegister(printer.port());
    sellByCard("GRO-1001");
    ASSERT_EQ(printer.streams(1).size(), 1);
    sellByCard("GRO-1003");
    ASSERT_EQ(printer.streams(2).size(), 2);
    const QList<Sale> sales = await(terminal.state.database().recentSales(2));
    ASSERT_EQ(sales.size(), 2);
    const QString first = sales.last().id;
    const QString next = sales.first().id;

    ASSERT_TRUE(window.openSection(u"returns"_s));
    window.scan(first);
    ASSERT_NE(window.waitForItem(u"returnMinus_0"_s), nullptr);
    window.click(u"processReturnButton"_s);
    ASSERT_NE(window.waitForItem(u"dialogConfirmButton"_s), nullptr);
    const QString question = window.text(u"dialogTitle"_s);
    window.scan(next);
    auto *notices = window.window().findChild<NoticeQueue *>();
    ASSERT_NE(notices, nullptr);
    EXPECT_TRUE(takeNotices(*notices).contains(
        u"Scanned %1 while a dialog was open: close it, then scan again."_s.arg(next)));
    EXPECT_EQ(window.text(u"dialogTitle"_s), question); // still asking
    window.click(u"dialogConfirmButton"_s);
    ASSERT_NE(window.waitForItem(u"supervisorPinPad"_s), nullptr);
    for (const char *digit : {"2", "4", "6", "8"})
        window.click(u"pinKey"_s + QLatin1String(digit));
    ASSERT_TRUE(waitUntil([&] { return printer.streams(3).size() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return window.item(u"supervisorPinPad"_s) == nullptr; }));

    window.scan(next);
    EXPECT_TRUE(waitUntil([&] { return window.text(u"lookupField"_s) == next; }));
    QTest::qWait(200);
    EXPECT_EQ(window.item(u"dialogTitle"_s), nullptr);
    EXPECT_EQ(printer.streams(3).size(), 3); // no second return
    EXPECT_TRUE(hasFocus(u"lookupField"_s));
}

// A whole sale without the mouse, on the keys the help lists: a scan, a quantity, a line voided,
// Tab in reading order to "Take payment", the amount typed where the focus already is, Enter,
// and the receipt printed; then hold, recall and sign out by their keys.
TEST_F(ScreenFlowsTest, AWholeSaleByKeyboardAlone)
{
    LoopbackPrinter printer;
    signInToTheRegister(printer.port());
    scan(u"GRO-1003"_s);
    scan(u"GRO-1001"_s);
    window.key(Qt::Key_3);
    window.key(Qt::Key_F2); // the last line, three of them
    EXPECT_EQ(cartTotal(), u"USD 15.70"_s);
    EXPECT_EQ(window.text(u"searchField"_s), QString());
    window.key(Qt::Key_F8); // and that line gone
    EXPECT_EQ(cartTotal(), u"USD 5.20"_s);
    scan(u"GRO-1001"_s);

    ASSERT_TRUE(tabTo(u"holdSaleButton"_s)); // hold comes first as the cart reads
    ASSERT_TRUE(tabTo(u"takePaymentButton"_s));
    window.key(Qt::Key_Return);
    ASSERT_NE(window.waitForItem(u"tenderedField"_s), nullptr);
    EXPECT_TRUE(waitUntil([&] { return hasFocus(u"tenderedField"_s); }));
    window.type(u"20"_s);
    window.key(Qt::Key_Return);
    const QByteArray printed = printer.streams(1).join(); // the drawer opens on its own
    EXPECT_TRUE(printed.contains("Cooking oil 2L"));
    EXPECT_TRUE(printed.contains("8.70"));
    EXPECT_TRUE(waitUntil([&] { return cartTotal() == u"USD 0.00"_s; }));

    scan(u"GRO-1001"_s);
    window.key(Qt::Key_F4);
    EXPECT_TRUE(waitUntil([&] { return cartTotal() == u"USD 0.00"_s; }));
    EXPECT_EQ(await(terminal.database.heldSalesCount()), 1);
    window.key(Qt::Key_F5);
    ASSERT_NE(window.waitForItem(u"heldSalesScreen"_s), nullptr);
    window.key(Qt::Key_F10);
    ASSERT_NE(window.waitForItem(u"loginScreen"_s), nullptr);
}

// A back office that stalls for a minute never holds the queue: the next customer's cart is
// built and paid while the first sale's upload still waits, the cart stays while the cashier
// looks elsewhere, and signing out with a cart asks what to do with it.
TEST_F(ScreenFlowsTest, TheCounterNeverWaitsForTheBackOffice)
{
    LoopbackPrinter printer;
    signInToTheRegister(printer.port());
    sandbox.setFaults(R"({"delayMs": 60000})");

    sellByCard("GRO-1001");
    ASSERT_EQ(printer.streams(1).size(), 1);
    EXPECT_TRUE(noticeShows(QStringLiteral("Sale complete (card) — receipt printed.")));
    ASSERT_TRUE(terminal.syncWorker.running()); // the upload is stalled
    sellByCard("GRO-1003");
    EXPECT_EQ(printer.streams(2).size(), 2);
    EXPECT_TRUE(terminal.syncWorker.running());
    EXPECT_EQ(await(terminal.database.recentSales(10)).size(), 2);

    // The next cart survives a look at another section.
    window.click(QStringLiteral("productCard_GRO-1001"));
    ASSERT_TRUE(window.openSection(u"sync"_s));
    ASSERT_TRUE(window.openSection(u"sale"_s));
    ASSERT_NE(window.waitForItem(QStringLiteral("posScreen")), nullptr);
    EXPECT_EQ(window.text(QStringLiteral("cartTotal")), QStringLiteral("USD 3.50"));

    // Signing out with it asks first; cancelled, nothing happens; held, it waits for later.
    window.click(QStringLiteral("signOutButton"));
    ASSERT_NE(window.waitForItem(QStringLiteral("dialogAlternativeButton")), nullptr);
    EXPECT_EQ(window.text(QStringLiteral("dialogTitle")), QStringLiteral("Sign out?"));
    window.click(QStringLiteral("dialogCancelButton"));
    QTest::qWait(100);
    EXPECT_EQ(terminal.state.stage(), Stage::ready);
    window.click(QStringLiteral("signOutButton"));
    ASSERT_NE(window.waitForItem(QStringLiteral("dialogConfirmButton")), nullptr);
    window.click(QStringLiteral("dialogConfirmButton"));
    ASSERT_NE(window.waitForItem(QStringLiteral("loginScreen")), nullptr);
    EXPECT_EQ(await(terminal.database.heldSalesCount()), 1);

    sandbox.stop(); // ends the stalled upload
}

TEST_F(ScreenFlowsTest, ManagerSignsInUsesTheHubAndSignsOut)
{
    enrol();
    window.click(QStringLiteral("managerSignInButton"));
    ASSERT_NE(window.waitForItem(QStringLiteral("managerLoginScreen")), nullptr);
    EXPECT_EQ(window.text(QStringLiteral("managerBackButton")),
        QStringLiteral("Back to cashier sign in"));

    // By keyboard alone: the e-mail field has the focus, Tab goes on in reading order.
    window.type(QStringLiteral(" manager@mukuvisi.example "));
    window.key(Qt::Key_Tab);
    window.type(QStringLiteral("wrong"));
    window.key(Qt::Key_Return); // Enter in a field submits
    ASSERT_NE(window.waitForItem(QStringLiteral("managerSignInBanner")), nullptr);
    window.key(Qt::Key_Tab);
    EXPECT_TRUE(window.property(QStringLiteral("managerSignInSubmit"), "activeFocus").toBool());
    window.key(Qt::Key_Return);
    EXPECT_TRUE(
        waitUntil([&] { return window.text(QStringLiteral("managerSignInSubmit")) == "Sign in"; }));

    window.click(QStringLiteral("passwordField"));
    window.key(Qt::Key_A, Qt::ControlModifier);
    window.type(QStringLiteral("sandbox-manager"));
    window.key(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_NE(window.waitForItem(QStringLiteral("hubWelcome"), 20000), nullptr);
    EXPECT_EQ(window.text(QStringLiteral("hubWelcome")), QStringLiteral("Welcome, Nyasha Dube"));
    EXPECT_EQ(window.text(QStringLiteral("hubMore")), QStringLiteral("… and 16 more SKUs"));

    ASSERT_TRUE(window.clickToPage(u"hubSettingsButton"_s, u"hubPages"_s));
    window.click(QStringLiteral("titleBarBack"));
    ASSERT_TRUE(waitUntil([&] { return !window.item(QStringLiteral("titleBarBack")); }));
    window.click(QStringLiteral("hubRefreshButton"));
    ASSERT_NE(window.waitForItem(QStringLiteral("hubWelcome"), 20000), nullptr);

    window.click(QStringLiteral("hubSignOutButton"));
    ASSERT_NE(window.waitForItem(QStringLiteral("loginScreen")), nullptr);
}

TEST_F(ScreenFlowsTest, ResetIsConfirmedInADialogAndApprovedWithAPin)
{
    enrol();
    window.click(QStringLiteral("resetTerminalButton"));
    ASSERT_NE(window.waitForItem(QStringLiteral("dialogCancelButton")), nullptr);
    EXPECT_EQ(window.text(QStringLiteral("dialogTitle")), QStringLiteral("Reset this terminal?"));
    window.click(QStringLiteral("dialogCancelButton"));
    EXPECT_TRUE(
        waitUntil([&] { return window.item(QStringLiteral("dialogCancelButton")) == nullptr; }));
    EXPECT_EQ(terminal.state.stage(), Stage::needsLogin);

    // Without the mouse: Escape answers no, Enter yes.
    window.click(QStringLiteral("resetTerminalButton"));
    ASSERT_NE(window.waitForItem(QStringLiteral("dialogConfirmButton")), nullptr);
    window.key(Qt::Key_Escape);
    EXPECT_TRUE(
        waitUntil([&] { return window.item(QStringLiteral("dialogConfirmButton")) == nullptr; }));
    EXPECT_EQ(terminal.state.stage(), Stage::needsLogin);
    window.click(QStringLiteral("resetTerminalButton"));
    ASSERT_NE(window.waitForItem(QStringLiteral("dialogConfirmButton")), nullptr);
    window.key(Qt::Key_Return);
    // Nothing is deleted until a supervisor approves, here with the keyboard.
    ASSERT_NE(window.waitForItem(QStringLiteral("supervisorPinPad")), nullptr);
    window.nextFrame();
    EXPECT_TRUE(terminal.session.isActivated());
    for (const Qt::Key digit : {Qt::Key_2, Qt::Key_4, Qt::Key_6, Qt::Key_8})
        window.key(digit);
    ASSERT_NE(window.waitForItem(QStringLiteral("activationScreen")), nullptr);
    EXPECT_FALSE(terminal.session.isActivated());
}

} // namespace
