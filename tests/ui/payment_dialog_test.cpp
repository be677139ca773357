// The payment dialog: its arithmetic and texts on the controller, the window host's promise,
// and the dialog itself driven with clicks and keys in the root window.

#include "screen_driver.h"
#include "utils/money.h"
#include "widgets/dialog_host.h"

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

using Method = PaymentMethod;

PaymentRequest usd(qint64 dueMinor)
{
    return {.dueMinor = dueMinor, .baseCurrency = s("USD")};
}

// 13.5 ZiG to the dollar.
PaymentRequest usdOrZig(qint64 dueMinor, std::optional<QString> rate = s("13500000"))
{
    return {.dueMinor = dueMinor,
        .baseCurrency = s("USD"),
        .altCurrency = s("ZIG"),
        .altRateText = std::move(rate)};
}

SplitPaymentResult paid(const char *currency, QList<PaymentLine> lines,
    std::optional<qint64> tenderedMinor = std::nullopt)
{
    return {
        .currencyCode = s(currency), .payments = std::move(lines), .tenderedMinor = tenderedMinor};
}

class PaymentDialogControllerTest : public testing::Test
{
protected:
    void split(const char *cash, const char *card, const char *mobile = "0.00")
    {
        dialog.setSplitMode(true);
        // Out of order on purpose: the result's order is fixed, not the order of typing.
        dialog.setSplitText(int(Method::mobileMoney), s(mobile));
        dialog.setSplitText(int(Method::card), s(card));
        dialog.setSplitText(int(Method::cash), s(cash));
    }

    PaymentDialogController dialog;
};

TEST(ParseMinorTest, ReadsTypedAmountsAsHundredthsRoundedHalfAwayFromZero)
{
    const std::vector<std::pair<const char *, qint64>> cases{{"12.5", 1250}, {"12.345", 1235},
        {" 7 ", 700}, {"1.005", 101}, {"0.285", 29}, {"-2.5", -250}, {"-0.005", -1}, {".5", 50},
        {"abc", 0}, {"", 0}, {"12,50", 0}, {"12.50 USD", 0}, {"nan", 0}, {"inf", 0}, {"1e400", 0},
        {"99999999999999999999", 0}};
    for (const auto &[text, minor] : cases)
        EXPECT_EQ(parseMinor(s(text)), minor) << text;
}

TEST_F(PaymentDialogControllerTest, StartsInTheBaseCurrencyWithCashAndTheFullAmountTendered)
{
    dialog.start(usdOrZig(1000));
    EXPECT_EQ(dialog.currency(), s("USD"));
    EXPECT_FALSE(dialog.splitMode());
    EXPECT_EQ(dialog.method(), Method::cash);
    EXPECT_EQ(dialog.tenderedText(), s("10.00"));
    EXPECT_EQ(dialog.splitTexts(), QStringList({s("0.00"), s("0.00"), s("0.00")}));
    EXPECT_EQ(dialog.totalText(), s("Total: USD 10.00"));
    EXPECT_EQ(dialog.tenderedLabel(), s("Amount tendered (USD)"));
    EXPECT_EQ(dialog.splitLabels(),
        QStringList({s("Cash (USD)"), s("Card (USD)"), s("Mobile money (USD)")}));
    EXPECT_EQ(dialog.statusText(), s("Change: USD 0.00"));
    EXPECT_TRUE(dialog.canComplete());

    // A new request forgets everything the last one was left with.
    dialog.setCurrency(s("ZIG"));
    split("1", "2", "3");
    dialog.setMethod(Method::card);
    dialog.start(usd(250));
    EXPECT_EQ(dialog.currency(), s("USD"));
    EXPECT_EQ(dialog.altCurrency(), QString());
    EXPECT_FALSE(dialog.splitMode());
    EXPECT_EQ(dialog.method(), Method::cash);
    EXPECT_EQ(dialog.tenderedText(), s("2.50"));
    EXPECT_EQ(dialog.splitTexts(), QStringList({s("0.00"), s("0.00"), s("0.00")}));
}

TEST_F(PaymentDialogControllerTest, CashRecordsTheAmountDueAndShowsTheChange)
{
    dialog.start(usd(1000));
    dialog.setTenderedText(s("20"));
    EXPECT_EQ(dialog.changeMinor(), 1000);
    EXPECT_EQ(dialog.statusText(), s("Change: USD 10.00"));
    EXPECT_TRUE(dialog.statusGood());
    ASSERT_TRUE(dialog.canComplete());
    const std::optional<SplitPaymentResult> result = dialog.buildResult();
    // The payment is what was due; what was handed over only goes on the receipt.
    EXPECT_EQ(result, paid("USD", {{Method::cash, 1000}}, 2000));
    EXPECT_EQ(result->primaryMethod(), Method::cash);
}

TEST_F(PaymentDialogControllerTest, CashShortOfTheAmountDueCannotComplete)
{
    dialog.start(usd(1000));
    for (const auto &[tendered, status] : std::vector<std::pair<const char *, const char *>>{
             {"abc", "Insufficient — need USD 10.00 more"},
             {"9.99", "Insufficient — need USD 0.01 more"}}) {
        dialog.setTenderedText(s(tendered));
        EXPECT_EQ(dialog.statusText(), s(status)) << tendered;
        EXPECT_FALSE(dialog.statusGood()) << tendered;
        EXPECT_FALSE(dialog.canComplete()) << tendered;
        EXPECT_EQ(dialog.buildResult(), std::nullopt) << tendered;
    }
}

TEST_F(PaymentDialogControllerTest, CardAndMobileMoneyCompleteWhateverWasTendered)
{
    for (const Method method : {Method::card, Method::mobileMoney}) {
        dialog.start(usd(1000));
        dialog.setTenderedText(s("abc"));
        dialog.setSelectedMethod(int(method));
        ASSERT_TRUE(dialog.canComplete());
        const std::optional<SplitPaymentResult> result = dialog.buildResult();
        EXPECT_EQ(result, paid("USD", {{method, 1000}}));
        EXPECT_EQ(result->primaryMethod(), method);
    }
}

TEST_F(PaymentDialogControllerTest, SplitCompletesOnlyWhenExactlyTheAmountDueIsAllocated)
{
    dialog.start(usd(1000));
    split("5.00", "5.00");
    EXPECT_EQ(dialog.statusText(), s("Allocated: USD 10.00"));
    EXPECT_TRUE(dialog.statusGood());
    ASSERT_TRUE(dialog.canComplete());
    // Cash first, and the mobile-money field left at 0.00 gives no line.
    EXPECT_EQ(dialog.buildResult(), paid("USD", {{Method::cash, 500}, {Method::card, 500}}));

    split("0", "6.00", "5.00");
    EXPECT_EQ(dialog.splitRemaining(), -100);
    EXPECT_EQ(dialog.statusText(), s("Over by USD 1.00"));
    EXPECT_FALSE(dialog.statusGood());
    EXPECT_FALSE(dialog.canComplete());

    split("0", "2.50", "abc");
    EXPECT_EQ(dialog.statusText(), s("Remaining: USD 7.50"));
    EXPECT_FALSE(dialog.statusGood());
    EXPECT_FALSE(dialog.canComplete());

    split("0", "2.50", "7.5");
    EXPECT_EQ(dialog.buildResult(), paid("USD", {{Method::card, 250}, {Method::mobileMoney, 750}}));
    EXPECT_EQ(dialog.buildResult()->primaryMethod(), Method::card);
}

// Cash is the one tender that gives change: handed over beyond what card and mobile money leave
// to pay, the rest goes back, and the cash line records only the part it covered.
TEST_F(PaymentDialogControllerTest, SplitCashBeyondItsPartGivesChange)
{
    dialog.start(usd(1000));
    split("10.00", "5.00");
    EXPECT_EQ(dialog.splitChangeMinor(), 500);
    EXPECT_EQ(dialog.statusText(), s("Change: USD 5.00"));
    EXPECT_TRUE(dialog.statusGood());
    ASSERT_TRUE(dialog.canComplete());
    const std::optional<SplitPaymentResult> result = dialog.buildResult();
    EXPECT_EQ(result, paid("USD", {{Method::cash, 500}, {Method::card, 500}}, 1000));
    EXPECT_EQ(result->changeMinor(), 500);

    // In the other currency, with mobile money.
    dialog.start(usdOrZig(1000));
    dialog.setCurrency(s("ZIG"));
    split("100", "0", "50.00");
    EXPECT_EQ(dialog.statusText(), s("Change: ZIG 15.00"));
    EXPECT_EQ(dialog.buildResult(),
        paid("ZIG", {{Method::cash, 8500}, {Method::mobileMoney, 5000}}, 10000));

    // Card and mobile money that leave cash nothing to pay give no change: the cash is over.
    dialog.start(usd(1000));
    for (const auto &[cash, card, mobile, status] :
        std::vector<std::tuple<const char *, const char *, const char *, const char *>>{
            {"5", "10.00", "0", "Over by USD 5.00"}, {"2", "6", "5", "Over by USD 3.00"}}) {
        split(cash, card, mobile);
        EXPECT_EQ(dialog.splitChangeMinor(), 0) << cash << card << mobile;
        EXPECT_EQ(dialog.statusText(), s(status));
        EXPECT_FALSE(dialog.canComplete());
    }
}

// Change in proportion to the cash it comes from goes through; more than 100 times the cash
// paid is asked about first.
TEST(SplitPaymentResultTest, AnAmountTenderedBeyondReasonNeedsConfirming)
{
    const struct {
        QList<PaymentLine> lines;
        std::optional<qint64> tendered;
        qint64 change;
        bool confirm;
    } cases[] = {
        {{{Method::cash, 80}}, 2000, 1920, false},
        {{{Method::cash, 80}}, 8000, 7920, false},
        {{{Method::cash, 80}}, 8001, 7921, true},
        {{{Method::cash, 80}}, 2020202000, 2020201920, true},
        {{{Method::cash, 500}, {Method::card, 500}}, 1000, 500, false},
        {{{Method::card, 999}, {Method::cash, 1}}, 1000, 999, true},
        {{{Method::cash, 0}}, 500, 500, true},
        {{{Method::card, 1000}}, std::nullopt, 0, false},
        {{{Method::cash, 1000}}, std::nullopt, 0, false},
    };
    for (const auto &c : cases) {
        const SplitPaymentResult result = paid("USD", c.lines, c.tendered);
        EXPECT_EQ(result.changeMinor(), c.change) << c.tendered.value_or(-1);
        EXPECT_EQ(result.tenderedNeedsConfirmation(), c.confirm) << c.tendered.value_or(-1);
    }
}

TEST_F(PaymentDialogControllerTest, SplitWithANegativeFieldCannotComplete)
{
    // 15 - 5 adds up, but the lines would record 15.00 on a sale of 10.00.
    dialog.start(usd(1000));
    split("15", "-5");
    EXPECT_EQ(dialog.statusText(), s("Allocated: USD 10.00"));
    EXPECT_FALSE(dialog.canComplete());
    EXPECT_EQ(dialog.buildResult(), std::nullopt);
}

TEST_F(PaymentDialogControllerTest, NothingDueCompletesInSingleModeButNeverInSplitMode)
{
    dialog.start(usd(0));
    ASSERT_TRUE(dialog.canComplete());
    EXPECT_EQ(dialog.buildResult(), paid("USD", {{Method::cash, 0}}));

    dialog.setSplitMode(true);
    EXPECT_EQ(dialog.statusText(), s("Allocated: USD 0.00"));
    EXPECT_FALSE(dialog.canComplete());
    EXPECT_EQ(dialog.buildResult(), std::nullopt);
}

TEST_F(PaymentDialogControllerTest, TheAlternateCurrencyShowsAndRecordsTheConvertedAmount)
{
    dialog.start(usdOrZig(1000));
    dialog.setTenderedText(s("50"));
    dialog.setSplitText(int(Method::card), s("3.00"));
    QSignalSpy changes(&dialog, &PaymentDialogController::changed);

    dialog.setCurrency(s("ZIG"));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(dialog.totalInCurrency(), 13500);
    EXPECT_EQ(dialog.totalText(), s("Total: ZIG 135.00"));
    EXPECT_EQ(dialog.tenderedText(), s("135.00"));
    EXPECT_EQ(dialog.tenderedLabel(), s("Amount tendered (ZIG)"));
    EXPECT_EQ(dialog.splitTexts()[int(Method::card)], s("3.00")); // split fields keep their text
    dialog.setTenderedText(s("140"));
    EXPECT_EQ(dialog.statusText(), s("Change: ZIG 5.00"));
    const std::optional<SplitPaymentResult> result = dialog.buildResult();
    ASSERT_EQ(result, paid("ZIG", {{Method::cash, 13500}}, 14000));
    // Recorded in base units, the payment is exactly what was due.
    EXPECT_EQ(toBaseMinor(result->payments.first().amountMinor, s("13500000")), 1000);

    dialog.setCurrency(s("EUR")); // not offered
    EXPECT_EQ(dialog.currency(), s("ZIG"));

    dialog.setCurrency(s("USD"));
    EXPECT_EQ(dialog.totalText(), s("Total: USD 10.00"));
    EXPECT_EQ(dialog.tenderedText(), s("10.00"));
    EXPECT_EQ(dialog.buildResult(), paid("USD", {{Method::cash, 1000}}));
}

TEST_F(PaymentDialogControllerTest, AnUnusableRateLeavesTheAmountDue)
{
    for (const std::optional<QString> &rate : {std::optional<QString>(), std::optional(s("0")),
             std::optional(s("-5")), std::optional(s("abc"))}) {
        dialog.start(usdOrZig(1000, rate));
        dialog.setCurrency(s("ZIG"));
        EXPECT_EQ(dialog.totalText(), s("Total: ZIG 10.00"))
            << rate.value_or(s("none")).toStdString();
        EXPECT_EQ(dialog.tenderedText(), s("10.00"));
    }
}

// The host's promise, without a window: what the dialog reports is what the caller gets.
TEST(WindowDialogHostTest, AnswersPaymentRequestsOnceAndWithNothingWhenLeftOpen)
{
    auto host = std::make_unique<WindowDialogHost>();
    QSignalSpy asked(host.get(), &WindowDialogHost::paymentAsked);

    QCoro::Task<std::optional<SplitPaymentResult>> first = host->showPaymentDialog(usd(1000));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(host->payment()->totalText(), s("Total: USD 10.00"));
    host->payment()->setMethod(Method::card);
    host->answerPayment(true);
    host->answerPayment(false); // the dialog's close after the answer changes nothing
    EXPECT_EQ(await(std::move(first)), paid("USD", {{Method::card, 1000}}));

    // A second request answers the open one with nothing; a dying host answers the last.
    QCoro::Task<std::optional<SplitPaymentResult>> second = host->showPaymentDialog(usd(500));
    QCoro::Task<std::optional<SplitPaymentResult>> third = host->showPaymentDialog(usd(700));
    EXPECT_EQ(host->payment()->totalText(), s("Total: USD 7.00"));
    EXPECT_EQ(await(std::move(second)), std::nullopt);
    host.reset();
    EXPECT_EQ(await(std::move(third)), std::nullopt);
}

// The dialog in the root window, which is still on its loading page.
class PaymentDialogWindowTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(host, nullptr); }

    QCoro::Task<std::optional<SplitPaymentResult>> ask(PaymentRequest request)
    {
        QCoro::Task<std::optional<SplitPaymentResult>> answer
            = host->showPaymentDialog(std::move(request));
        EXPECT_NE(window.waitForItem(s("paymentCompleteButton")), nullptr);
        return answer;
    }

    bool completeEnabled()
    {
        return window.property(s("paymentCompleteButton"), "enabled").toBool();
    }

    UiTerminal terminal{QUrl(s("http://127.0.0.1:9/api"))};
    UiWindow window{terminal.state};
    WindowDialogHost *host = window.window().findChild<WindowDialogHost *>();
};

TEST_F(PaymentDialogWindowTest, TakesCashInTheAlternateCurrency)
{
    auto answer = ask(usdOrZig(1000));
    EXPECT_EQ(window.text(s("paymentTitle")), s("Take payment"));
    EXPECT_EQ(window.text(s("paymentTotal")), s("Total: USD 10.00"));

    window.click(s("currencyAlt"));
    EXPECT_EQ(window.text(s("paymentTotal")), s("Total: ZIG 135.00"));
    EXPECT_EQ(window.text(s("tenderedField")), s("135.00"));

    window.typeText(s("tenderedField"), s("100")); // replaces the amount shown
    EXPECT_EQ(window.text(s("paymentStatus")), s("Insufficient — need ZIG 35.00 more"));
    EXPECT_FALSE(completeEnabled());
    window.type(s("0"));
    EXPECT_EQ(window.text(s("paymentStatus")), s("Change: ZIG 865.00"));
    ASSERT_TRUE(completeEnabled());

    window.click(s("paymentCompleteButton"));
    EXPECT_EQ(await(std::move(answer)), paid("ZIG", {{Method::cash, 13500}}, 100000));
    EXPECT_TRUE(waitUntil([&] { return window.item(s("paymentCompleteButton")) == nullptr; }));
}

TEST_F(PaymentDialogWindowTest, SplitsAcrossMethods)
{
    auto answer = ask(usd(1000));
    EXPECT_EQ(window.item(s("currencySelector")), nullptr); // no alternate currency

    window.click(s("splitSwitch"));
    ASSERT_NE(window.waitForItem(s("splitField_card")), nullptr);
    EXPECT_EQ(window.item(s("tenderedField")), nullptr);
    EXPECT_EQ(window.text(s("paymentStatus")), s("Remaining: USD 10.00"));
    EXPECT_FALSE(completeEnabled());

    window.typeText(s("splitField_cash"), s("4"));
    window.typeText(s("splitField_mobileMoney"), s("6.00"));
    EXPECT_EQ(window.text(s("paymentStatus")), s("Allocated: USD 10.00"));
    ASSERT_TRUE(completeEnabled());

    window.click(s("paymentCompleteButton"));
    EXPECT_EQ(
        await(std::move(answer)), paid("USD", {{Method::cash, 400}, {Method::mobileMoney, 600}}));
}

// Amounts in whole cents only, and few enough digits to stay exact: the rest is refused as it
// is typed.
TEST_F(PaymentDialogWindowTest, TheTenderedFieldTakesOnlyAmountsInCents)
{
    auto answer = ask(usd(3050));
    window.click(s("tenderedField"));
    const std::vector<std::pair<const char *, const char *>> typed{{"12.345", "12.34"},
        {"4a.b5", "4.5"}, {"1.2.3", "1.23"}, {"-7", "7"}, {"1,5", "15"},
        {"12345678901", "123456789"}};
    for (const auto &[keys, kept] : typed) {
        window.key(Qt::Key_A, Qt::ControlModifier);
        window.type(s(keys));
        EXPECT_EQ(host->payment()->tenderedText(), s(kept)) << keys;
    }
    window.key(Qt::Key_Escape);
    EXPECT_EQ(await(std::move(answer)), std::nullopt);
}

// Tapped or clicked again while it has the focus, a money field still replaces its amount: a
// second "20" never makes "2020". A quick second tap is a double tap, which must not close the
// dialog either.
TEST_F(PaymentDialogWindowTest, EveryTapOnAMoneyFieldReplacesItsAmount)
{
    auto answer = ask(usd(80));
    const auto textOf = [&](const QString &field) {
        return field == s("tenderedField") ? host->payment()->tenderedText()
                                           : host->payment()->splitTexts()[int(Method::cash)];
    };
    for (const char *field : {"tenderedField", "splitField_cash"}) {
        if (s(field) == s("splitField_cash"))
            window.click(s("splitSwitch"));
        for (const bool touch : {true, false}) {
            SCOPED_TRACE(std::string(field) + (touch ? " tapped" : " clicked"));
            const auto press = [&] { touch ? window.tap(s(field)) : window.click(s(field)); };
            press();
            window.type(s("20"));
            press();
            window.type(s("20"));
            EXPECT_EQ(textOf(s(field)), s("20"));
            press();
            press();
            window.type(s("5"));
            EXPECT_EQ(textOf(s(field)), s("5"));
        }
    }
    window.key(Qt::Key_Escape);
    EXPECT_EQ(await(std::move(answer)), std::nullopt);
}

// The amount has the keyboard as the dialog opens, and keys typed the moment the focus moves
// into a field (a Tab, quicker than the field's own select-all) all land there, the first too.
TEST_F(PaymentDialogWindowTest, KeysTypedRightAfterTheFocusMovesAreKept)
{
    auto answer = ask(usd(8000));
    EXPECT_TRUE(window.property(s("tenderedField"), "activeFocus").toBool());
    // The event loop runs between one key and the next, as it does for a quick typist.
    const auto typeQuickly = [&](const char *keys) {
        for (const char *key = keys; *key; ++key) {
            QTest::keyClick(&window.window(), *key);
            QCoreApplication::processEvents();
        }
    };
    typeQuickly("90");
    EXPECT_EQ(host->payment()->tenderedText(), s("90"));

    window.click(s("splitSwitch"));
    window.click(s("splitField_cash"));
    typeQuickly("40");
    window.key(Qt::Key_Tab);
    ASSERT_TRUE(window.property(s("splitField_card"), "activeFocus").toBool());
    typeQuickly("43.15");
    EXPECT_EQ(host->payment()->splitTexts()[int(Method::cash)], s("40"));
    EXPECT_EQ(host->payment()->splitTexts()[int(Method::card)], s("43.15"));
    window.key(Qt::Key_Escape);
    EXPECT_EQ(await(std::move(answer)), std::nullopt);
}

// A tap or a click outside the dialog still dismisses it with no answer.
TEST_F(PaymentDialogWindowTest, ATapOrAClickOutsideAnswersNothing)
{
    static QPointingDevice *const touchScreen = QTest::createTouchDevice();
    const QPoint outside(20, 20);
    for (const bool touch : {true, false}) {
        auto answer = ask(usd(1000));
        if (touch) {
            QTest::touchEvent(&window.window(), touchScreen).press(0, outside, &window.window());
            QTest::touchEvent(&window.window(), touchScreen).release(0, outside, &window.window());
        } else {
            QTest::mouseClick(&window.window(), Qt::LeftButton, {}, outside);
        }
        EXPECT_EQ(await(std::move(answer)), std::nullopt) << touch;
    }
}

// Enter completes from whichever field has the focus, once the sale can complete.
TEST_F(PaymentDialogWindowTest, EnterCompletesWhenTheSaleCan)
{
    auto answer = ask(usd(1000));
    window.typeText(s("tenderedField"), s("5"));
    window.key(Qt::Key_Return); // short of the amount due
    QTest::qWait(100);
    ASSERT_NE(window.item(s("paymentCompleteButton")), nullptr);
    window.type(s("0"));
    window.key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(await(std::move(answer)), paid("USD", {{Method::cash, 1000}}, 5000));

    // The next request starts with the focus in the dialog, whatever a click left it on before.
    answer = ask(usd(300));
    window.key(Qt::Key_Return);
    EXPECT_EQ(await(std::move(answer)), paid("USD", {{Method::cash, 300}}));
}

// The cashier's finger stays over "Complete sale" while the method changes under it.
TEST_F(PaymentDialogWindowTest, CompleteSaleStaysPutWhateverTheMethod)
{
    auto answer = ask(usd(1000));
    const auto completeAt = [&] {
        window.nextFrame();
        return window.item(s("paymentCompleteButton"))->mapToScene(QPointF());
    };
    const QPointF cash = completeAt();
    for (const char *method : {"methodTile_card", "methodTile_mobileMoney", "methodTile_cash"}) {
        window.click(s(method));
        EXPECT_EQ(completeAt(), cash) << method;
    }
    window.key(Qt::Key_Escape);
    EXPECT_EQ(await(std::move(answer)), std::nullopt);
}

TEST_F(PaymentDialogWindowTest, CancelAndEscapeAnswerNothing)
{
    auto answer = ask(usd(1000));
    window.click(s("methodTile_card"));
    EXPECT_TRUE(waitUntil([&] { return window.item(s("tenderedField")) == nullptr; }));
    EXPECT_EQ(window.item(s("paymentStatus")), nullptr);
    window.click(s("paymentCancelButton"));
    EXPECT_EQ(await(std::move(answer)), std::nullopt);

    // The next request starts over: cash again, the tendered field back.
    answer = ask(usd(300));
    EXPECT_NE(window.waitForItem(s("tenderedField")), nullptr);
    window.key(Qt::Key_Escape);
    EXPECT_EQ(await(std::move(answer)), std::nullopt);
}

} // namespace
