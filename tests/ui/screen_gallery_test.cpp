// Renders every screen against the sandbox back office, for review:
// <build>/screens/<screen>-<theme>-<width>x<height>.png — in the dark palette at every screen size
// the terminal's PCs come in, in the light one at the two most common. A screen that cannot be
// reached, shows a QML warning or has a control outside the window fails.

#include "canned_http_server.h"
#include "data/outbox_writer.h"
#include "data/pin_throttle.h"
#include "data/row_writer.h"
#include "sandbox_process.h"
#include "screen_driver.h"
#include "screens/screen_list.h"
#include "two_screens.h"
#include "widgets/dialog_host.h"

namespace {

// Drives the terminal's real window through a table of states and saves a picture of each, failing
// where an expected item does not appear or a control lies outside the window. A gallery entry
// first changes the application state, then a new window is built on it, and the entry's action
// clicks and types until the wanted item is there. The state, database and sandbox live through
// the whole gallery, so entries lean on what earlier ones left behind and their order matters.
// Separate tests cover the damaged database, the customer display and the dialogs, which are
// opened directly through the window's dialog host.
struct Shot {
    // First part of the picture's file name and of the failure messages, so two entries with the
    // same name would write over each other's pictures.
    const char *name;
    // Puts the state in the screen's stage before the window loads.
    std::function<void(AppState &)> prepare;
    // Brings the window to what the picture shows; returns the item to wait for.
    std::function<QString(UiWindow &)> act;
    // Left false, the window gets an empty update address; set, it gets the sandbox's origin and
    // can offer the newer version. Only the update-offer entry sets it, which keeps that dialog
    // from covering the other pictures.
    bool withUpdateCheck = false;
};

// From a netbook's 1024x600 to full HD.
const std::vector<QSize> kScreenSizes{
    {1024, 600}, {1024, 768}, {1280, 800}, {1366, 768}, {1920, 1080}};

// Five sizes in dark and two in light, so every entry of a table is drawn seven times. Anything an
// entry changes for good has to bear seven repeats.
std::vector<QSize> sizesFor(ThemeMode theme)
{
    return theme == ThemeMode::dark ? kScreenSizes : std::vector<QSize>{{1280, 800}, {1024, 768}};
}

// Names a dialog's shot, checks that nothing lies outside the window, captures it and
// dismisses the dialog.
QString captureDialog(UiWindow &window, const char *shot, ThemeMode theme, QSize size)
{
    const QString name = QStringLiteral("%1-%2-%3x%4")
                             .arg(QLatin1String(shot), storedName(theme))
                             .arg(size.width())
                             .arg(size.height());
    // The dialog must still be open for this check and for the capture, so Escape comes last. The
    // caller then awaits the dialog's answer, which that key press settles.
    EXPECT_EQ(window.controlsOutside(), QStringList()) << name.toStdString();
    EXPECT_FALSE(window.capture(name).isNull()) << name.toStdString();
    window.key(Qt::Key_Escape);
    return name;
}

// Turns a found item into its name and a timeout into an empty string. The gallery loop takes an
// empty string from an action as a screen that was not reached.
QString waitFor(UiWindow &window, const QString &name)
{
    return window.waitForItem(name) ? name : QString();
}

// Scrolls the settings screen until the named item stands near the top, or as far as it goes.
void scrollSettingsTo(UiWindow &window, const QString &name)
{
    QQuickItem *target = window.item(name);
    auto *view = window.item(QStringLiteral("settingsScroller"))
                     ->property("contentItem")
                     .value<QQuickItem *>();
    // Without a target or a flickable the page stays where it is. The caller's own wait afterwards
    // decides whether the shot fails.
    if (!target || !view)
        return;
    // The furthest the content can scroll. It is negative when the content is shorter than the
    // view, which is why the clamp below raises its upper limit to zero: std::clamp requires a
    // lower limit no greater than the upper one.
    const qreal bottom = view->property("contentHeight").toReal() - view->height();
    // Measured against the flickable's content, not the window, so the result does not depend on
    // how far the page is already scrolled. The 16 leaves a small gap above the item.
    const qreal top = target->mapToItem(view->childItems().first(), QPointF()).y() - 16;
    // With content 900 high in a view of 600 the limit is 300: an item at 200 scrolls to 184,
    // while one at 500 would want 484 and stops at 300.
    view->setProperty("contentY", std::clamp(top, 0.0, std::max(0.0, bottom)));
    // The new position shows only once a frame has been drawn, so the capture that follows must
    // not come before it.
    window.nextFrame();
}

// The register once its products are on screen.
QString waitForCatalog(UiWindow &window)
{
    // The grid can exist before it has any cards, so finding it is not enough. The name is
    // returned only once the card of a known product is there too, which the entries that click
    // cards depend on.
    const QString grid = waitFor(window, QStringLiteral("productGrid"));
    return waitUntil([&] { return window.waitForItem(QStringLiteral("productCard_GRO-1001")); })
        ? grid
        : QString();
}

// The returns section with one invoice looked up by its id.
void openInvoice(UiWindow &window, const QString &saleId)
{
    // The lookup field belongs to the section just opened, so it is waited for before typing. The
    // result is not awaited here; each caller waits for the item it needs next.
    window.openSection(QStringLiteral("returns"));
    window.typeText(waitFor(window, QStringLiteral("lookupField")), saleId);
    window.click(QStringLiteral("lookupButton"));
}

// Sets up one activated terminal with held sales, invoices and queued events, then draws 28
// entries at seven theme and size pairs, 196 windows in all. The helpers below are written to be
// run again on each pass over the table.
TEST(ScreenGalleryTest, RendersEveryScreenInBothThemesAtEverySize)
{
    // A published version newer than the running one, so the update offer can be shown.
    SandboxProcess sandbox({.arguments
        = {"--pos-version", "9.9.9", "--pos-notes", "Faster checkout and clearer receipts."}});
    UiTerminal terminal(QUrl(sandbox.baseUrl()));
    AppState &state = terminal.state;
    await(state.init());
    await(state.activate(QStringLiteral("123456")));
    // Stops the test at once, since every entry builds on an activated terminal and would only
    // repeat the same failure.
    ASSERT_EQ(state.stage(), AppState::TerminalStage::needsLogin)
        << state.errorText().toStdString();

    // Signs in only when no cashier is at the register yet, so consecutive entries share one
    // session. After an entry that went back to activation or to the login, the stage is no longer
    // ready and the PIN is entered again.
    const auto signInCashier = [](AppState &s) {
        if (s.stage() != AppState::TerminalStage::ready)
            await(s.loginWithPin(QStringLiteral("emp_0001"), QStringLiteral("1234")));
    };
    // The gallery types more wrong PINs than a pad takes before it locks: each shot of one comes
    // once the pads have been quiet long enough to forget the last.
    std::chrono::minutes quietFor{0};
    // Both clocks are moved by the same amount, so wall time and steady time agree on how long the
    // pads were quiet. They read the variable at each call, so raising it later takes effect
    // without setting the clocks again.
    state.pinThrottle().setClock(
        [&quietFor] { return QDateTime::currentDateTimeUtc().addSecs(quietFor.count() * 60); });
    state.pinThrottle().setSteadyClock(
        [&quietFor] { return std::chrono::steady_clock::now() + quietFor; });
    // Adds to the offset instead of setting it, so each call moves time on from the one before:
    // with a quiet period of q minutes the offset is q + 1 after the first call and 2q + 2 after
    // the second. It has to run before the wrong PIN is typed.
    const auto afterAQuietSpell
        = [&quietFor] { quietFor += PinThrottle::quietPeriod + std::chrono::minutes(1); };
    // Badges: more held sales than the badge counts, and a few events the back office refuses
    // to take for now.
    for (int i = 0; i < 12; ++i) {
        // The held sales also feed the held-sales entries, which need at least one row to show and
        // to offer for deletion.
        await(terminal.repository.holdSale({.cashierId = QStringLiteral("emp_0001"),
            .currencyCode = QStringLiteral("USD"),
            .lines = {{.productId = QStringLiteral("prd_000001"),
                .sku = QStringLiteral("GRO-1001"),
                .description = QStringLiteral("White sugar 2kg"),
                .quantity = 1,
                .unitPriceMinor = 350}},
            .totalMinor = 350}));
    }
    // Invoices to return from: one of two lines, one of a single line.
    QString invoiceToReturn;
    // The first round gives 3 x 350 + 1 x 520 = 1570 over two lines, the second 350 on a single
    // line. The payment is computed from the lines, so the invoice is paid exactly even if the
    // quantities or prices here are changed.
    for (int units : {3, 1}) {
        QList<CartLine> lines{{.productId = QStringLiteral("prd_000001"),
            .sku = QStringLiteral("GRO-1001"),
            .description = QStringLiteral("White sugar 2kg"),
            .quantity = units,
            .unitPriceMinor = 350}};
        if (units > 1)
            lines.append({.productId = QStringLiteral("prd_000003"),
                .sku = QStringLiteral("GRO-1003"),
                .description = QStringLiteral("Cooking oil 2L"),
                .quantity = 1,
                .unitPriceMinor = 520});
        qint64 total = 0;
        for (const CartLine &line : lines)
            total += line.quantity * line.unitPriceMinor;
        const QString id = await(terminal.repository.recordSale({.branchId = QStringLiteral("b1"),
            .terminalId = QStringLiteral("t1"),
            .cashierId = QStringLiteral("emp_0001"),
            .currencyCode = QStringLiteral("USD"),
            .exchangeRate = QStringLiteral("1000000"),
            .lines = lines,
            .payments = {{QStringLiteral("CASH"), total}}}));
        // Keeps the id of the two-line invoice, which both returns entries look up. They read this
        // variable when they run, not when the table is built.
        if (units > 1)
            invoiceToReturn = id;
    }
    sandbox.setFaults(R"({"status500": 100000})");
    // The events go straight into the outbox in one transaction, without sales behind them. The
    // sync-queue entry waits for the first of them, so the queue must still hold events when that
    // entry runs, on the last pass as well.
    await(terminal.database.transaction([](SQLite::Database &db) {
        for (int i = 0; i < 3; ++i)
            insertOutboxEvent(
                db, "SALE_COMPLETED", Json::object(), QDateTime::currentDateTimeUtc());
    }));
    const auto signInManagerWrongly = [](AppState &s) {
        await(s.loginManager(
            QStringLiteral("manager@mukuvisi.example"), QStringLiteral("not-the-password")));
    };
    // A till open with a float of 50.00 and a few sales, one of them fully returned and one
    // paid in ZWG; a till closed again for the shot of the closed screen.
    const auto openTillWithSales = [&terminal, signInCashier](AppState &s) {
        signInCashier(s);
        // With a till already open nothing is added, so the two entries that use this helper share
        // one session and one set of sales. Without this return the second would try to open
        // another till and double the figures.
        if (s.drawerSession())
            return;
        const QString session = await(s.openTill(5000));
        // Status, currency, method, total and payments. Totals are in US cents even for the ZWG
        // sale, while its payment is in ZWG cents: 405 at 13.5 is 5467.5, stored as 5468. The
        // second sale is split between cash and card, yet carries CASH as its one method.
        const std::tuple<const char *, const char *, const char *, qint64, const char *> sales[] = {
            {"COMPLETED", "USD", "CASH", 1850, R"([{"method":"CASH","amountMinor":1850}])"},
            {"COMPLETED", "USD", "CASH", 3000,
                R"([{"method":"CASH","amountMinor":2000},{"method":"CARD","amountMinor":1000}])"},
            {"RETURNED", "USD", "CASH", 700, R"([{"method":"CASH","amountMinor":700}])"},
            {"COMPLETED", "USD", "MOBILE", 1240, R"([{"method":"MOBILE","amountMinor":1240}])"},
            {"COMPLETED", "ZWG", "CASH", 405, R"([{"method":"CASH","amountMinor":5468}])"},
        };
        await(terminal.database.run([session, sales](SQLite::Database &db) {
            for (const auto &[status, currency, method, total, payments] : sales) {
                const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                // Compared through a string_view because two plain character pointers would be
                // compared by address, not by text. The rate is in millionths: 1000000 is 1 and
                // 13500000 is 13.5.
                const bool base = currency == std::string_view("USD");
                insertRow(db,
                    PartialSale{.id = id,
                        .branchId = QStringLiteral("b1"),
                        .terminalId = QStringLiteral("t1"),
                        .cashierId = QStringLiteral("emp_0001"),
                        .currencyCode = QLatin1String(currency),
                        .totalMinor = total,
                        .status = QLatin1String(status),
                        .paymentMethod = QLatin1String(method),
                        .paymentsJson = QLatin1String(payments),
                        .drawerSessionId = std::make_optional(std::optional(session)),
                        .completedAt = QDateTime::currentDateTimeUtc(),
                        .exchangeRate
                        = base ? QStringLiteral("1000000") : QStringLiteral("13500000")});
                if (status != std::string_view("RETURNED"))
                    continue;
                // The refund equals the whole sale and carries the same session and method, so the
                // returned sale nets to nothing in the till: 700 in and 700 out. One amount serves
                // both currency fields because this sale is in the base currency.
                insertRow(db,
                    PartialRefund{.returnId = QUuid::createUuid().toString(QUuid::WithoutBraces),
                        .position = 0,
                        .saleId = id,
                        .drawerSessionId = std::make_optional(std::optional(session)),
                        .method = QLatin1String(method),
                        .currencyCode = QLatin1String(currency),
                        .amountMinor = total,
                        .amountBaseMinor = total,
                        .returnedAt = QDateTime::currentDateTimeUtc()});
            }
        }));
    };
    const auto closeTill = [signInCashier](AppState &s) {
        signInCashier(s);
        // Closes the session with its opening float for both amounts, whatever the sales above
        // came to, and does nothing when no till is open. Closing it here is what makes the next
        // size open a new till with its own five sales.
        if (const std::optional<DrawerSession> session = s.drawerSession())
            await(s.closeTill(session->openingMinor, session->openingMinor, session->id, 0));
    };
    // The cashier in the settings section over these printer settings (the rest as on a new
    // terminal); the last of them stays for the shots that follow.
    const auto useSettings = [signInCashier](PosTerminalSettingsChanges changes) {
        // The changes are copied into the returned function, which runs long after this call has
        // ended, once for each theme and size.
        return [signInCashier, changes](AppState &s) {
            signInCashier(s);
            // Starts from default settings, so nothing from the entry before leaks in: the two
            // copies set for the USB printer do not reach the serial one. Only the till variance
            // threshold is carried over from the current settings.
            const PosTerminalSettings fresh{.tillVarianceThresholdMinor
                = s.settingsStore().settings().tillVarianceThresholdMinor};
            s.settingsStore().update(fresh.copyWith(changes));
        };
    };
    const auto openSettings = [](UiWindow &w) {
        w.openSection(QStringLiteral("settings"));
        waitFor(w, QStringLiteral("settingsScreen"));
    };
    const std::vector<Shot> shots{
        {"activation", [](AppState &s) { s.backToActivation(); },
            [](UiWindow &w) { return waitFor(w, QStringLiteral("activationCodeField")); }},
        {"activation-error", [](AppState &s) { s.backToActivation(); },
            [](UiWindow &w) {
                w.typeText(QStringLiteral("activationCodeField"), QStringLiteral("4829"));
                w.click(QStringLiteral("activateButton"));
                return waitFor(w, QStringLiteral("activationBanner"));
            }},
        {"login", [](AppState &s) { s.backToCashierLogin(); },
            [](UiWindow &w) {
                // Waits for the button's resting label as well as the cashier list, so the picture
                // does not catch it with another text.
                waitUntil([&] { return w.text(QStringLiteral("signInButton")) == "Sign in"; });
                return waitFor(w, QStringLiteral("cashierChooser"));
            }},
        {"login-error",
            [&](AppState &s) {
                afterAQuietSpell();
                s.backToCashierLogin();
            },
            [](UiWindow &w) {
                waitFor(w, QStringLiteral("cashierChooser"));
                for (const char *digit : {"9", "9", "9", "9"})
                    w.click(QStringLiteral("pinKey") + QLatin1String(digit));
                const QString banner = waitFor(w, QStringLiteral("signInBanner"));
                // The screen shakes after a wrong PIN. The banner can appear while it still moves,
                // so the picture waits for the movement to end.
                waitUntil(
                    [&] { return !w.property(QStringLiteral("loginScreen"), "shaking").toBool(); });
                return banner;
            }},
        {"reset-confirm", [](AppState &s) { s.backToCashierLogin(); },
            [](UiWindow &w) {
                // The dialog is captured but not confirmed, so the terminal keeps its activation
                // for the entries that follow.
                w.click(QStringLiteral("resetTerminalButton"));
                return waitFor(w, QStringLiteral("dialogConfirmButton"));
            }},
        {"register", signInCashier, [](UiWindow &w) { return waitForCatalog(w); }},
        {"register-cart", signInCashier,
            [](UiWindow &w) {
                waitForCatalog(w);
                for (const char *sku : {"GRO-1001", "GRO-1001", "GRO-1003", "GRO-1006", "GRO-1004"})
                    w.click(QStringLiteral("productCard_") + QLatin1String(sku));
                return waitFor(w, QStringLiteral("cartSummary"));
            }},
        {"register-search", signInCashier,
            [](UiWindow &w) {
                waitForCatalog(w);
                w.typeText(QStringLiteral("searchField"), QStringLiteral("kg"));
                return waitFor(w, QStringLiteral("productList"));
            }},
        {"register-sold-out", signInCashier,
            [](UiWindow &w) {
                const QString grid = waitForCatalog(w);
                // A Qt item view creates its delegates only around the visible part, so the card
                // waited for below may not exist until the grid has been moved to its end.
                QMetaObject::invokeMethod(w.item(grid), "positionViewAtEnd");
                return waitFor(w, QStringLiteral("productCard_FRZ-2006"));
            }},
        {"shell-expanded", signInCashier,
            [](UiWindow &w) {
                w.click(QStringLiteral("menuButton"));
                // The sidebar widens gradually. Opening the section only at full width keeps the
                // click from aiming at an entry that is still moving.
                waitUntil([&] {
                    return w.item(QStringLiteral("sidebar"))->width() == 220;
                }); // opened out
                w.openSection(QStringLiteral("held"));
                return waitFor(w, QStringLiteral("heldSalesScreen"));
            }},
        {"held-sales-delete", signInCashier,
            [](UiWindow &w) {
                w.openSection(QStringLiteral("held"));
                // Only the question is shown. No held sale is deleted, so the number of held sales
                // stays the same on every pass.
                w.click(QStringLiteral("deleteButton_0"));
                return waitFor(w, QStringLiteral("dialogConfirmButton"));
            }},
        {"returns", signInCashier,
            [&](UiWindow &w) {
                openInvoice(w, invoiceToReturn);
                return waitFor(w, QStringLiteral("invoiceCard"));
            }},
        {"returns-supervisor",
            [&](AppState &s) {
                afterAQuietSpell();
                signInCashier(s);
            },
            [&](UiWindow &w) {
                openInvoice(w, invoiceToReturn);
                w.click(waitFor(w, QStringLiteral("processReturnButton")));
                w.click(waitFor(w, QStringLiteral("dialogConfirmButton")));
                // The wrong PIN keeps the return from going through, so the same invoice can be
                // looked up again at the next size. Each key is waited for, since the pad appears
                // only after the confirmation.
                for (const char *digit : {"9", "9", "9", "9"})
                    w.click(waitFor(w, QStringLiteral("pinKey") + QLatin1String(digit)));
                return waitFor(w, QStringLiteral("supervisorPinError"));
            }},
        {"sync-queue", signInCashier,
            [](UiWindow &w) {
                w.openSection(QStringLiteral("sync"));
                return waitFor(w, QStringLiteral("syncEvent_0"));
            }},
        {"shift-drawer", openTillWithSales,
            [](UiWindow &w) {
                w.openSection(QStringLiteral("shift"));
                // The rows above put the US dollar cash at 5000 + 1850 + 2000 + 700 - 700 = 8850,
                // so a count of 80.00 is 8.50 short. The picture thus shows a count that does not
                // match.
                w.typeText(QStringLiteral("countedField"), QStringLiteral("80.00"));
                return waitFor(w, QStringLiteral("moneyChatPanel"));
            }},
        {"shift-no-sale", openTillWithSales,
            [](UiWindow &w) {
                w.openSection(QStringLiteral("shift"));
                w.typeText(
                    QStringLiteral("noSaleReasonField"), QStringLiteral("Change for the safe"));
                return waitFor(w, QStringLiteral("noSaleDrawerPanel"));
            }},
        {"shift-drawer-closed", closeTill,
            [](UiWindow &w) {
                w.openSection(QStringLiteral("shift"));
                return waitFor(w, QStringLiteral("shiftStatusPanel"));
            }},
        {"bluetooth-picker",
            useSettings({.printerType = ReceiptPrinterType::bluetoothEscPos,
                .bluetoothAddress = QStringLiteral("DC:0D:30:4A:7F:21"),
                .bluetoothDeviceName = QStringLiteral("MPT-II")}),
            [openSettings](UiWindow &w) {
                openSettings(w);
                waitFor(w, QStringLiteral("bluetoothPrinterPicker"));
                // Holds the picture back until the button offers a scan again, so that it is not
                // taken in the middle of one.
                waitUntil([&] {
                    return w.text(QStringLiteral("bluetoothScanButton")) == "Scan for printers";
                });
                scrollSettingsTo(w, QStringLiteral("connectionCard"));
                return waitFor(w, QStringLiteral("bluetoothUsing"));
            }},
        {"settings-usb",
            useSettings({.autoPrintReceipts = false,
                .printerType = ReceiptPrinterType::usbEscPos,
                .paperWidth = ReceiptPaperWidth::mm58,
                .copies = 2,
                .receiptHeader = QStringLiteral("Mukuvisi Hardware, Harare")}),
            [openSettings](UiWindow &w) {
                openSettings(w);
                waitFor(w, QStringLiteral("systemPrinterChooser"));
                scrollSettingsTo(w, QStringLiteral("receiptPreview"));
                return waitFor(w, QStringLiteral("receiptPreview"));
            }},
        {"settings-serial",
            useSettings({.printerType = ReceiptPrinterType::serialEscPos,
                .serialPort = QStringLiteral("COM3"),
                .serialBaudRate = 19200,
                .serialFlowControl = SerialFlowControl::hardware}),
            [openSettings](UiWindow &w) {
                openSettings(w);
                scrollSettingsTo(w, QStringLiteral("connectionCard"));
                return waitFor(w, QStringLiteral("flowControlChooser"));
            }},
        {"settings",
            useSettings({.printerType = ReceiptPrinterType::networkEscPos,
                .networkHost = QStringLiteral("192.168.1.50")}),
            [openSettings](UiWindow &w) {
                openSettings(w);
                return waitFor(w, QStringLiteral("hostField"));
            }},
        {"settings-drawer",
            useSettings({.printerType = ReceiptPrinterType::networkEscPos,
                .receiptHeader = QStringLiteral("Café Mukuvisi — 5 €"),
                .networkHost = QStringLiteral("192.168.1.50"),
                .characterSet = PrinterCharacterSet::cp437}),
            [openSettings](UiWindow &w) {
                openSettings(w);
                scrollSettingsTo(w, QStringLiteral("cashDrawerCard"));
                return waitFor(w, QStringLiteral("cashDrawerCard"));
            }},
        {"manager-login", [](AppState &s) { s.openManagerLogin(); },
            [](UiWindow &w) { return waitFor(w, QStringLiteral("emailField")); }},
        {"manager-login-error",
            [signInManagerWrongly](AppState &s) {
                // The failed sign-in runs before the window exists, so the error has to be held in
                // the state for the new window to show it.
                s.openManagerLogin();
                signInManagerWrongly(s);
            },
            [](UiWindow &w) { return waitFor(w, QStringLiteral("managerSignInBanner")); }},
        {"manager-hub",
            [](AppState &s) {
                await(s.loginManager(
                    QStringLiteral("manager@mukuvisi.example"), QStringLiteral("sandbox-manager")));
            },
            [](UiWindow &w) { return waitFor(w, QStringLiteral("hubWelcome")); }},
        {"manager-hub-settings",
            [](AppState &s) {
                await(s.loginManager(
                    QStringLiteral("manager@mukuvisi.example"), QStringLiteral("sandbox-manager")));
            },
            [](UiWindow &w) {
                // The button leads to another page of the hub, so the click names the page
                // container too, and the back button is looked for once the page has changed.
                w.clickToPage(QStringLiteral("hubSettingsButton"), QStringLiteral("hubPages"));
                return waitFor(w, QStringLiteral("titleBarBack"));
            }},
        {"manager-hub-activity",
            [](AppState &s) {
                await(s.loginManager(
                    QStringLiteral("manager@mukuvisi.example"), QStringLiteral("sandbox-manager")));
            },
            [](UiWindow &w) {
                w.clickToPage(QStringLiteral("hubActivityButton"), QStringLiteral("hubPages"));
                return waitFor(w, QStringLiteral("activityList"));
            }},
        {"update-offer", [](AppState &s) { s.backToCashierLogin(); },
            [](UiWindow &w) { return waitFor(w, QStringLiteral("dialogConfirmButton")); }, true},
    };

    // The theme is the outermost loop and the table the innermost, so the table runs from its
    // first entry to its last at one size before the next size begins. The till entries rely on
    // this: opened, used again, then closed.
    for (const ThemeMode theme : {ThemeMode::dark, ThemeMode::light}) {
        state.settingsStore().setThemeMode(theme);
        for (const QSize size : sizesFor(theme)) {
            for (const Shot &shot : shots) {
                // The manager entries leave the manager signed in. The entries expect to start
                // outside the hub, so that session is ended before the next one prepares its
                // state.
                if (state.stage() == AppState::TerminalStage::managerHub)
                    await(state.logoutManager());
                shot.prepare(state);
                const QUrl origin = shot.withUpdateCheck ? QUrl(sandbox.origin()) : QUrl();
                // Built after the state is prepared, so it opens directly on the wanted screen. A
                // new window for each entry also means that no typed text, scroll position or open
                // dialog carries over.
                UiWindow window(state, origin, size);
                const QString name = QStringLiteral("%1-%2-%3x%4")
                                         .arg(QLatin1String(shot.name), storedName(theme))
                                         .arg(size.width())
                                         .arg(size.height());
                // These are expectations, not assertions: an entry that fails is still captured,
                // which shows what was on screen, and the remaining entries still run.
                EXPECT_FALSE(shot.act(window).isEmpty()) << name.toStdString();
                EXPECT_EQ(window.controlsOutside(), QStringList()) << name.toStdString();
                EXPECT_FALSE(window.capture(name).isNull()) << name.toStdString();
            }
        }
    }
}

// The activation screen after the start set a damaged database aside, in both palettes: what
// happened, and the way back with the enrolment the terminal holds; and the notice of a disk
// running low on space.
TEST(ScreenGalleryTest, RendersTheActivationScreenAfterADamagedDatabase)
{
    CannedHttpServer server({.status = 503, .body = "{}"});
    UiTerminal terminal(server.url(QStringLiteral("/api")), enrolledCredentials());
    // Stored settings are cleared before and after, so nothing left by another test shows here and
    // the extreme disk threshold does not outlive this one.
    QSettings().clear();
    terminal.settingsStore.update({.lowDiskWarningMb = kMaxLowDiskWarningMb}); // every disk is low
    QFile damaged(terminal.database.filePath());
    // Opening for writing alone empties the file first, so only the filler bytes remain and no
    // SQLite header is left. This has to happen before init runs, which is what should find the
    // damage.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, '\x5A'));
    damaged.close();

    for (const ThemeMode theme : {ThemeMode::dark, ThemeMode::light}) {
        terminal.state.settingsStore().setThemeMode(theme);
        // Runs once for each palette. The second run starts after the first has already dealt with
        // the damaged file, and the assertion below requires the recovery report to be there
        // still.
        await(terminal.state.init()); // the start, for its disk warning
        ASSERT_TRUE(terminal.state.recoveryReport());
        UiWindow window(terminal.state);
        EXPECT_TRUE(window.waitForItem(QStringLiteral("recoveryBanner")));
        EXPECT_TRUE(window.waitForItem(QStringLiteral("restoreButton")));
        EXPECT_FALSE(
            window.capture(QStringLiteral("activation-recovered-") + storedName(theme)).isNull());
    }
    QSettings().clear();
}

// The customer display on the screen beside the cashier's, in both palettes: the store while nobody
// is served, a cart during the sale, then the amount due and the change once it is paid in cash.
TEST(ScreenGalleryTest, RendersTheCustomerDisplayInBothThemes)
{
    SandboxProcess sandbox;
    UiTerminal terminal(QUrl(sandbox.baseUrl()));
    AppState &state = terminal.state;
    await(state.init());
    await(state.activate(QStringLiteral("123456")));
    ASSERT_TRUE(await(state.loginWithPin(QStringLiteral("emp_0001"), QStringLiteral("1234"))));
    PosTerminalSettings settings = state.settingsStore().settings();
    // The test completes a sale in each palette, and with printing disabled that does not depend
    // on a receipt printer.
    settings.printerType = ReceiptPrinterType::disabled;
    // value(0) gives a default-constructed entry when the list is empty instead of reading past
    // its end. The settings are stored before any window is built, so each one finds the chosen
    // screen when it loads.
    settings.customerDisplayScreen = SystemScreenList::instance().customerScreens().value(0);
    state.settingsStore().update(settings);

    for (const ThemeMode theme : {ThemeMode::dark, ThemeMode::light}) {
        state.settingsStore().setThemeMode(theme);
        UiWindow window(state);
        // The display is a window of its own, found among the cashier window's children. It must
        // be exposed before it can be captured, and a null pointer here ends the test.
        auto *display
            = window.window().findChild<QQuickWindow *>(QStringLiteral("customerDisplayWindow"));
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(display));
        const auto capture = [&](const char *shot) {
            const QString name = QStringLiteral("customer-display-%1-%2")
                                     .arg(QLatin1String(shot), storedName(theme));
            EXPECT_FALSE(captureWindow(*display, name).isNull()) << name.toStdString();
        };

        ASSERT_FALSE(waitForCatalog(window).isEmpty());
        // In the second palette this also shows that the display is idle again after the sale paid
        // in the first, so both passes begin with an empty cart.
        ASSERT_NE(findItem(display->contentItem(), QStringLiteral("customerIdle")), nullptr);
        capture("idle");
        for (const char *sku : {"GRO-1001", "GRO-1001", "GRO-1003", "GRO-1006", "GRO-1004"})
            window.click(QStringLiteral("productCard_") + QLatin1String(sku));
        waitFor(window, QStringLiteral("cartSummary"));
        capture("cart");

        window.click(QStringLiteral("takePaymentButton"));
        window.typeText(waitFor(window, QStringLiteral("tenderedField")), QStringLiteral("50"));
        window.key(Qt::Key_Return);
        // The sale is completed in the cashier's window while the result appears in the other one,
        // so the wait looks through the display's own items. The change is captured only after its
        // view exists.
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem *paid = findItem(display->contentItem(), QStringLiteral("customerPaid"));
            return paid != nullptr;
        }));
        capture("change");
    }
}

// The payment dialog over the root's plain loading page: single mode with change due, a split
// in the alternate currency that is still short, and a split whose cash gives change.
TEST(ScreenGalleryTest, RendersThePaymentDialogInBothThemesAtEverySize)
{
    // No back office is started, and the terminal is neither initialised nor activated. The dialog
    // needs only a window and its host, so the root stays on its loading page.
    UiTerminal terminal(QUrl(QStringLiteral("http://127.0.0.1:9/api")));
    // 47.50 in US dollars, or 641.25 in ZWG at 13.5. In single mode 50 gives 2.50 change; the ZWG
    // split with 300 in cash is 341.25 short; 20 by card leaves 27.50, so 50 in cash gives 22.50
    // change.
    const PaymentRequest request{.dueMinor = 4750,
        .baseCurrency = QStringLiteral("USD"),
        .altCurrency = QStringLiteral("ZWG"),
        .altRateText = QStringLiteral("13500000")};
    const std::vector<std::pair<const char *, std::function<void(UiWindow &)>>> shots{
        {"payment",
            [](UiWindow &w) { w.typeText(QStringLiteral("tenderedField"), QStringLiteral("50")); }},
        {"payment-card", [](UiWindow &w) { w.click(QStringLiteral("methodTile_card")); }},
        {"payment-split",
            [](UiWindow &w) {
                w.click(QStringLiteral("currencyAlt"));
                w.click(QStringLiteral("splitSwitch"));
                w.typeText(QStringLiteral("splitField_cash"), QStringLiteral("300"));
                QTest::qWait(150); // the switch's knob slides over
            }},
        {"payment-split-change",
            [](UiWindow &w) {
                w.click(QStringLiteral("splitSwitch"));
                w.typeText(QStringLiteral("splitField_card"), QStringLiteral("20"));
                w.typeText(QStringLiteral("splitField_cash"), QStringLiteral("50"));
                QTest::qWait(150);
            }},
    };
    for (const ThemeMode theme : {ThemeMode::dark, ThemeMode::light}) {
        terminal.state.settingsStore().setThemeMode(theme);
        for (const QSize size : sizesFor(theme)) {
            for (const auto &[shotName, act] : shots) {
                UiWindow window(terminal.state, {}, size);
                auto *host = window.window().findChild<WindowDialogHost *>();
                ASSERT_NE(host, nullptr);
                // The task is kept and not awaited yet: it finishes only when the dialog closes,
                // and the test still has to fill it in, capture it and press Escape. Awaiting it
                // here would wait for an answer that nothing gives.
                QCoro::Task<std::optional<SplitPaymentResult>> answer
                    = host->showPaymentDialog(request);
                ASSERT_NE(window.waitForItem(QStringLiteral("paymentCompleteButton")), nullptr);
                act(window);
                const QString name = captureDialog(window, shotName, theme, size);
                // Escape must count as no payment, even where the amounts entered would cover what
                // is due. The task is moved because it cannot be copied.
                EXPECT_EQ(await(std::move(answer)), std::nullopt) << name.toStdString();
            }
        }
    }
}

// The serial prompt as a refused serial leaves it, waiting for the right box's barcode.
TEST(ScreenGalleryTest, RendersTheSerialPromptInBothThemesAtEverySize)
{
    UiTerminal terminal(QUrl(QStringLiteral("http://127.0.0.1:9/api")));
    // Both texts are given ready-made, so the refusal can be shown without a product or an earlier
    // sale in the database.
    const SerialNumberRequest request{
        .product = QStringLiteral("ELE-7001 Solar lantern with USB port"),
        .error = QStringLiteral("Serial SL300-004512 was sold on 12 Dec (Ref c8fdcbd2).")};
    for (const ThemeMode theme : {ThemeMode::dark, ThemeMode::light}) {
        terminal.state.settingsStore().setThemeMode(theme);
        for (const QSize size : sizesFor(theme)) {
            UiWindow window(terminal.state, {}, size);
            auto *host = window.window().findChild<WindowDialogHost *>();
            ASSERT_NE(host, nullptr);
            QCoro::Task<std::optional<QString>> answer = host->askSerialNumber(request);
            ASSERT_NE(window.waitForItem(QStringLiteral("serialField")), nullptr);
            // Types only the beginning of a serial and does not submit it, so the picture shows
            // the refusal together with a new entry under way.
            window.typeText(QStringLiteral("serialField"), QStringLiteral("SL300-0045"));
            const QString name = captureDialog(window, "serial-prompt", theme, size);
            // The typed part must be dropped when the prompt is dismissed: the answer is no serial
            // at all, not the text in the field.
            EXPECT_EQ(await(std::move(answer)), std::nullopt) << name.toStdString();
        }
    }
}

} // namespace
