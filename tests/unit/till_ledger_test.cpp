// The till's ledger: payments from every stored form, each currency's cash apart, refunds in the
// currency handed back, splits, drawer openings and counts; the typed amounts and the variance
// words that read it.

#include "domain/till_ledger.h"
#include "domain/till_reconciliation.h"
#include "domain/till_report.h"
#include "services/receipt_formatter.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace Qt::StringLiterals;

// Rates count units of a currency per base unit, in millionths. An amount is worth amount *
// 1000000 / rate in base: ZWG 3300 at 12000000 is 275.
const QString usdRate = u"1000000"_s;
const QString zwgRate = u"12000000"_s; // 12 ZWG to the dollar

// The total is in base units, as sales keep it; the payments in the sale's currency.
Sale sale(const QString &id, const QString &currency, const QString &paymentsJson,
    qint64 totalMinor, const QString &status = u"COMPLETED"_s)
{
    // The completion time is 08:00 UTC plus one second per character of the id, so a longer id
    // means a later sale: "zwg-mobile" (10) comes after "usd-split" (9), and ids of equal length
    // tie. Renaming a sale can therefore change the order of the entries. Any currency other than
    // USD gets the ZWG rate.
    return Sale{.id = id,
        .currencyCode = currency,
        .totalMinor = totalMinor,
        .status = status,
        .paymentMethod = u"CASH"_s,
        .paymentsJson = paymentsJson,
        .completedAt = QDateTime::fromSecsSinceEpoch(1741334400 + id.size(), Qt::UTC),
        .exchangeRate = currency == u"USD" ? usdRate : zwgRate};
}

// Both amounts are given by hand and nothing is converted, so the caller must keep them in step:
// ZWG 1200 goes with 100 in base. The time is 09:00 UTC for each refund, an hour after the sales,
// so refunds tie with one another.
Refund refund(const QString &returnId, const QString &saleId, const QString &method,
    const QString &currency, qint64 amountMinor, qint64 baseMinor)
{
    return Refund{.returnId = returnId,
        .saleId = saleId,
        .method = method,
        .currencyCode = currency,
        .amountMinor = amountMinor,
        .amountBaseMinor = baseMinor,
        .returnedAt = QDateTime::fromSecsSinceEpoch(1741338000, Qt::UTC)};
}

const QList<Currency> currencies{
    {.code = u"USD"_s, .name = u"US dollar"_s, .isBase = true, .rateToBase = usdRate},
    {.code = u"ZWG"_s, .name = u"Zimbabwe gold"_s, .rateToBase = zwgRate}};

// A day at a two-currency till: a USD split, cash in ZWG, mobile money in ZWG, a card sale
// returned in full, and partial cash returns in both currencies.
TillActivity twoCurrencyDay()
{
    // The totals in base are 2000 + 1500 + 275 + 200 + 700 = 4675, and the refunds 310 + 700 + 100
    // = 1110, which leaves the net of 3565 that the tests expect. Several tests build on these
    // figures, so a change here moves their expected lines too.
    return {.baseCurrency = u"USD"_s,
        .currencies = currencies,
        .openingFloatMinor = 5000,
        .sales = {sale(u"usd-cash"_s, u"USD"_s, uR"([{"method":"CASH","amountMinor":2000}])"_s,
                      2000, u"PARTIALLY_RETURNED"_s),
            sale(u"usd-split"_s, u"USD"_s,
                uR"([{"method":"CASH","amountMinor":500},{"method":"CARD","amountMinor":1000}])"_s,
                1500),
            sale(u"zwg-cash"_s, u"ZWG"_s, uR"([{"method":"CASH","amountMinor":3300}])"_s, 275,
                u"PARTIALLY_RETURNED"_s),
            sale(u"zwg-mobile"_s, u"ZWG"_s, uR"([{"method":"MOBILE","amountMinor":2400}])"_s, 200),
            sale(u"usd-card"_s, u"USD"_s, uR"([{"method":"CARD","amountMinor":700}])"_s, 700,
                u"RETURNED"_s)},
        .refunds = {refund(u"r1"_s, u"usd-cash"_s, u"CASH"_s, u"USD"_s, 310, 310),
            refund(u"r2"_s, u"usd-card"_s, u"CARD"_s, u"USD"_s, 700, 700),
            refund(u"r3"_s, u"zwg-cash"_s, u"CASH"_s, u"ZWG"_s, 1200, 100)},
        .drawerOpenedWithoutSale = 2};
}

// The ledger's figures as lines, so that a case reads as what a cashier would check.
QStringList figures(const TillLedger &ledger)
{
    // One line for each currency's cash in the ledger's order, then card, mobile and the totals.
    // The expected texts below match this wording to the character.
    QStringList lines;
    for (const DrawerCash &cash : ledger.cash) {
        QString line = u"%1 cash: float %2 taken %3 refunded %4 expected %5"_s.arg(
            cash.currencyCode, QString::number(cash.floatMinor), QString::number(cash.takenMinor),
            QString::number(cash.refundedMinor), QString::number(cash.expectedMinor()));
        // The variance is read only when there is a count, since both are optional and are
        // dereferenced here.
        if (cash.countedMinor)
            line += u" counted %1 variance %2"_s.arg(*cash.countedMinor).arg(*cash.varianceMinor());
        lines << line;
    }
    // The pairs hold pointers, so the ledger's card and mobile takings are read in place.
    for (const auto &[name, takings] :
        {std::pair{"card", &ledger.card}, std::pair{"mobile", &ledger.mobile}}) {
        QStringList taken;
        for (auto t = takings->takenMinor.cbegin(); t != takings->takenMinor.cend(); ++t)
            taken << t.key() + u' ' + QString::number(t.value());
        // With nothing taken the joined list is empty, which leaves two spaces after the colon, as
        // in "card:  base 0 refunded 0". The expected lines rely on that.
        lines << u"%1: %2 base %3 refunded %4"_s.arg(QString::fromUtf8(name), taken.join(u", "_s),
            QString::number(takings->takenBaseMinor), QString::number(takings->refundedBaseMinor));
    }
    lines << u"sales %1 returns %2 no-sale %3 net %4"_s.arg(ledger.salesCount)
                 .arg(ledger.returnsCount)
                 .arg(ledger.drawerOpenedWithoutSale)
                 .arg(ledger.netTakingsBaseMinor());
    return lines;
}

TEST(TillLedgerTest, FiguresOfEachKindOfTill)
{
    // ZWG is among the currencies but no sale used it, and the expected figures have no ZWG cash
    // line: being listed is not enough to get one.
    TillActivity baseOnly{.baseCurrency = u"USD"_s,
        .currencies = currencies,
        .openingFloatMinor = 5000,
        .sales = {sale(u"a"_s, u"USD"_s, uR"([{"method":"CASH","amountMinor":3000}])"_s, 3000)}};
    // The same day with counts. USD 7140 against 7190 expected is -50, and ZWG 2200 against 2100
    // is 100; all other figures must stay as they were.
    TillActivity counted = twoCurrencyDay();
    counted.countedMinor = {{u"USD"_s, 7140}, {u"ZWG"_s, 2200}};
    // A store whose base currency is ZWG: its float and its cash are ZWG, dollars apart.
    TillActivity zwgStore{.baseCurrency = u"ZWG"_s,
        .openingFloatMinor = 10000,
        .sales = {sale(u"z"_s, u"ZWG"_s, uR"([{"method":"CASH","amountMinor":1200}])"_s, 1200),
            sale(u"u"_s, u"USD"_s, uR"([{"method":"CASH","amountMinor":100}])"_s, 1200)}};
    // `sale` gives ZWG the rate of 12 to the base, which is wrong where ZWG is the base itself, so
    // the rate is set to one here.
    zwgStore.sales[0].exchangeRate = usdRate;
    // One twelfth in millionths: 100 US cents * 1000000 / 83333 is 1200 in ZWG, which agrees with
    // the total given for that sale.
    zwgStore.sales[1].exchangeRate = u"83333"_s; // a dollar buys 12 ZWG
    // For the two-currency day, USD cash is 5000 + 2000 + 500 - 310 = 7190. The card refund of 700
    // shows on the card line and leaves the drawer alone. Mobile money is listed as ZWG 2400 and
    // again as its worth of 200 in base.
    const struct {
        const char *name;
        TillActivity activity;
        QStringList expected;
    } cases[] = {
        {"base only", baseOnly,
            {u"USD cash: float 5000 taken 3000 refunded 0 expected 8000"_s,
                u"card:  base 0 refunded 0"_s, u"mobile:  base 0 refunded 0"_s,
                u"sales 1 returns 0 no-sale 0 net 3000"_s}},
        {"two currencies, refunds in each, a split and a full return", twoCurrencyDay(),
            {u"USD cash: float 5000 taken 2500 refunded 310 expected 7190"_s,
                u"ZWG cash: float 0 taken 3300 refunded 1200 expected 2100"_s,
                u"card: USD 1700 base 1700 refunded 700"_s,
                u"mobile: ZWG 2400 base 200 refunded 0"_s,
                u"sales 5 returns 3 no-sale 2 net 3565"_s}},
        {"counted in each currency", counted,
            {u"USD cash: float 5000 taken 2500 refunded 310 expected 7190 counted 7140 variance -50"_s,
                u"ZWG cash: float 0 taken 3300 refunded 1200 expected 2100 counted 2200 variance 100"_s,
                u"card: USD 1700 base 1700 refunded 700"_s,
                u"mobile: ZWG 2400 base 200 refunded 0"_s,
                u"sales 5 returns 3 no-sale 2 net 3565"_s}},
        {"a store whose base is not the dollar", zwgStore,
            {u"ZWG cash: float 10000 taken 1200 refunded 0 expected 11200"_s,
                u"USD cash: float 0 taken 100 refunded 0 expected 100"_s,
                u"card:  base 0 refunded 0"_s, u"mobile:  base 0 refunded 0"_s,
                u"sales 2 returns 0 no-sale 0 net 2400"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(figures(buildTillLedger(c.activity)), c.expected) << c.name;
}

TEST(TillLedgerTest, EntriesListSalesAsTakenAndReturnsAsHandedBack)
{
    // The amounts expected below are in the currency of the sale or refund, not in base: the
    // mobile sale shows ZWG 2400 although its total is 200.
    TillActivity day = twoCurrencyDay();
    // A split return: one return, handed back in two methods.
    day.refunds.append(refund(u"r4"_s, u"usd-split"_s, u"CASH"_s, u"USD"_s, 100, 100));
    // Shares the id r4 with the cash part above, so the two become a single entry of 100 + 200 =
    // 300 with its methods joined.
    day.refunds.append(refund(u"r4"_s, u"usd-split"_s, u"CARD"_s, u"USD"_s, 200, 200));
    QStringList entries;
    // The temporary ledger lives as long as the loop because the range binds directly to its
    // member. Reaching `entries` through a function that returns a reference would lose that.
    for (const TillEntry &entry : buildTillLedger(day).entries) {
        entries << u"%1 %2 %3 %4 %5"_s.arg(
            entry.kind == TillEntry::Kind::sale ? u"sale"_s : u"return"_s, entry.id,
            entry.currencyCode, QString::number(entry.amountMinor), entry.methods.join(u'+'));
    }
    // Newest first; the returns came after every sale.
    EXPECT_EQ(entries,
        QStringList(
            {u"return r1 USD 310 CASH"_s, u"return r2 USD 700 CARD"_s, u"return r3 ZWG 1200 CASH"_s,
                u"return r4 USD 300 CASH+CARD"_s, u"sale zwg-mobile ZWG 2400 MOBILE"_s,
                u"sale usd-split USD 1500 CASH+CARD"_s, u"sale usd-cash USD 2000 CASH"_s,
                u"sale zwg-cash ZWG 3300 CASH"_s, u"sale usd-card USD 700 CARD"_s}));
}

// Each row is a USD sale with a total of 3000. A readable list is summed by method; an unreadable
// one puts the total on the sale's own method.
TEST(TillLedgerTest, PaymentAmountsComeFromEveryStoredForm)
{
    const struct {
        const char *paymentsJson;
        // The sale's own method. It also takes a payment that names none: in the second row the
        // 1500 without a method goes to CARD.
        const char *method;
        // The sums expected under each method. An amount of 12.5 or "1x" adds nothing yet does not
        // make the list unreadable, so that row stays at zero instead of falling back to 3000. A
        // VOUCHER payment adds to none of the three and causes no fallback either. Where a bad
        // element follows a good one, the total replaces the sum of the sale's method, giving 3000
        // and not 3700, while sums of other methods, such as CARD 700, are kept.
        qint64 cash, card, mobile;
    } cases[] = {
        {R"([{"method":"CASH","amountMinor":2000},{"method":"CARD","amountMinor":1000}])", "CASH",
            2000, 1000, 0},
        {R"([{"method":"MOBILE","amountMinor":"1500"},{"amountMinor":1500}])", "CARD", 0, 1500,
            1500},
        {R"([{"method":"CASH","amountMinor":12.5},{"method":"CASH","amountMinor":"1x"}])", "CASH",
            0, 0, 0},
        {R"([{"method":"VOUCHER","amountMinor":3000}])", "CASH", 0, 0, 0},
        // Unreadable: the whole total goes to the sale's method, over what was read before.
        {"[]", "CARD", 0, 3000, 0},
        {"not json", "MOBILE", 0, 0, 3000},
        {R"({"method":"CARD","amountMinor":3000})", "CASH", 3000, 0, 0},
        {R"([{"method":"CARD","amountMinor":700},5])", "CASH", 3000, 700, 0},
        {R"([{"method":"CASH","amountMinor":700},"x"])", "CASH", 3000, 0, 0},
        // Payments adding past 2^63 are no money taken here: unreadable, not wrapped.
        {R"([{"method":"CARD","amountMinor":9223372036854775807},{"method":"CARD","amountMinor":1}])",
            "CASH", 3000, 9223372036854775807, 0},
        // Nor is one amount past 2^63 - 1, or below zero, in either stored form: never a
        // negative figure.
        {R"([{"method":"CARD","amountMinor":18446744073709551615}])", "CASH", 3000, 0, 0},
        {R"([{"method":"CARD","amountMinor":"18446744073709551615"}])", "CASH", 3000, 0, 0},
        {R"([{"method":"CASH","amountMinor":9223372036854775808}])", "CARD", 0, 3000, 0},
        {R"([{"method":"CARD","amountMinor":-500}])", "CASH", 3000, 0, 0},
        {R"([{"method":"CARD","amountMinor":"-1"}])", "MOBILE", 0, 0, 3000},
    };
    for (const auto &c : cases) {
        Sale s = sale(u"s"_s, u"USD"_s, QString::fromUtf8(c.paymentsJson), 3000);
        s.paymentMethod = QString::fromUtf8(c.method);
        const QMap<QString, qint64> sums = amountsByMethodForSale(s);
        // `value` gives 0 for a method missing from the map, so a zero in the table covers both an
        // absent method and an empty sum.
        EXPECT_EQ(sums.value(u"CASH"_s), c.cash) << c.paymentsJson;
        EXPECT_EQ(sums.value(u"CARD"_s), c.card) << c.paymentsJson;
        EXPECT_EQ(sums.value(u"MOBILE"_s), c.mobile) << c.paymentsJson;
    }
    // A ZWG sale whose payments cannot be read took its total in ZWG.
    const QMap<QString, qint64> unreadable
        = amountsByMethodForSale(sale(u"z"_s, u"ZWG"_s, u"[]"_s, 275));
    // The total is in base units, so it is turned back into the sale's currency: 275 * 12 = 3300.
    EXPECT_EQ(unreadable.value(u"CASH"_s), 3300);
    // Sums across sales hold at the end of the range instead of wrapping.
    TillActivity absurd = twoCurrencyDay();
    // This payment is the largest qint64 by itself. With the 2500 of USD cash already in the day
    // the sum would pass the limit, so it has to stop there.
    absurd.sales.append(sale(
        u"huge"_s, u"USD"_s, uR"([{"method":"CASH","amountMinor":9223372036854775807}])"_s, 1));
    EXPECT_EQ(buildTillLedger(absurd).baseCash().takenMinor, std::numeric_limits<qint64>::max());
}

TEST(TillLedgerTest, TheDayOfAClosedTillStartsAtUtcMidnight)
{
    // The id is the time itself, so the list of kept ids shows directly which sales were chosen.
    const auto at = [](const char *iso) {
        Sale s = sale(QString::fromUtf8(iso), u"USD"_s, u"[]"_s, 100);
        // Replaces the time that `sale` worked out from the length of the id.
        s.completedAt = QDateTime::fromString(QString::fromUtf8(iso), Qt::ISODate);
        return s;
    };
    // In Harare (UTC+2) the first sale was made on the same local day as the others.
    const QList<Sale> sales{
        at("2025-03-06T23:30:00Z"), at("2025-03-07T00:00:00Z"), at("2025-03-07T07:30:00Z")};
    // The sale at 23:30 on the 6th is dropped although it was 01:30 on the 7th in Harare, and the
    // one at exactly 00:00 is kept: the start of the day is inclusive.
    QStringList kept;
    for (const Sale &s :
        salesOfUtcDay(sales, QDateTime::fromString(u"2025-03-07T08:00:00Z"_s, Qt::ISODate)))
        kept.append(s.id);
    EXPECT_EQ(kept, QStringList({u"2025-03-07T00:00:00Z"_s, u"2025-03-07T07:30:00Z"_s}));
}

TEST(TillReconciliationTest, TypedAmountsAreNonNegativeHundredths)
{
    // Halves round up, so 12.345 gives 1235. 1.005 is the hard one: times 100 it falls just below
    // 100.5 in a double, and plain rounding would give 100 instead of 101. Surrounding spaces are
    // ignored. Negative amounts, text that is no number, a decimal comma, infinities and values
    // too large for the type all count as 0.
    const std::pair<const char *, qint64> cases[] = {{"", 0}, {"50", 5000}, {" 78.50 ", 7850},
        {"12.345", 1235}, {"1.005", 101}, {"-3", 0}, {"-0.01", 0}, {"abc", 0}, {"12,50", 0},
        {"inf", 0}, {"nan", 0}, {"1e300", 0}, {".5", 50}};
    for (const auto &[text, minor] : cases)
        EXPECT_EQ(amountFieldMinor(QString::fromUtf8(text)), minor) << text;
}

TEST(TillReconciliationTest, VarianceLabelToneAndApproval)
{
    const struct {
        const char *currency;
        qint64 variance;
        const char *label;
        const char *tone;
        // The answer for a threshold of 500. It goes by the size of the difference whatever its
        // sign, and the threshold itself already asks: -499 does not, -500 does.
        bool approvalAt500;
    } cases[] = {
        {"USD", 0, "Drawer balanced", "good", false},
        {"USD", -150, "Short by USD 1.50", "attention", false},
        {"USD", -499, "Short by USD 4.99", "attention", false},
        {"USD", -500, "Short by USD 5.00", "error", true},
        {"USD", 600, "Over by USD 6.00", "error", true},
        {"ZWG", 499, "Over by ZWG 4.99", "attention", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            varianceLabel(QString::fromUtf8(c.currency), c.variance), QString::fromUtf8(c.label));
        // The tone takes no threshold, only the variance. It turns from attention to error between
        // 499 and 500, the same step as the approval limit used here.
        EXPECT_EQ(varianceTone(c.variance), QString::fromUtf8(c.tone)) << c.variance;
        EXPECT_EQ(closeNeedsApproval(c.variance, 500), c.approvalAt500) << c.variance;
    }
    // With a threshold of zero even a balanced drawer needs approval, since a difference of 0
    // reaches it.
    EXPECT_TRUE(closeNeedsApproval(0, 0));
}

// A difference in another currency needs approval once it is worth the threshold at its rate.
TEST(TillReconciliationTest, EveryCountedCurrencyIsHeldToTheThreshold)
{
    // The day expects USD 7190 and ZWG 2100, so each row is written as that figure less the
    // shortage. ZWG 5988 / 12 is 499 and ZWG 6000 / 12 is 500, one on each side of the limit. The
    // ZWG counts come out below zero, which no real drawer could hold, but only the difference
    // matters here.
    const struct {
        qint64 usdCounted;
        qint64 zwgCounted;
        bool asks;
    } cases[] = {
        {7190, 2100, false}, // balanced
        {7190, 2100 - 5988, false}, // ZWG 59.88 short is USD 4.99
        {7190, 2100 - 6000, true}, // ZWG 60.00 short is USD 5.00
        {7190 - 500, 2100, true},
    };
    for (const auto &c : cases) {
        TillActivity day = twoCurrencyDay();
        day.countedMinor = {{u"USD"_s, c.usdCounted}, {u"ZWG"_s, c.zwgCounted}};
        EXPECT_EQ(countNeedsApproval(buildTillLedger(day), 500), c.asks)
            << c.usdCounted << " " << c.zwgCounted;
    }
}

// The report of a two-currency till, as the console, a file and a printer all carry it.
TEST(TillReportTest, AZReportReconcilesEachCurrencyAndTheNetTakings)
{
    TillActivity day = twoCurrencyDay();
    // Counts that differ from the expected cash in both currencies, one short and one over, so
    // that both variance rows have a sign to show: -0.50 USD and 1.00 ZWG.
    day.countedMinor = {{u"USD"_s, 7140}, {u"ZWG"_s, 2200}};
    // In the printed report the session id is cut to its first eight characters and an ellipsis,
    // and 16:00 UTC appears as 18:00. The cash rows at the top hold USD cash alone, while "Mobile
    // sales" is the worth in base of the ZWG 24.00 listed further down, 2.00 USD.
    const ShiftReportData report = tillReport(buildTillLedger(day),
        {.title = u"Z-Report"_s,
            .sessionId = u"3f2a9c1e-0000"_s,
            .cashierName = u"Amy Moyo"_s,
            .storeName = u"Harbourline"_s,
            .generatedAt = QDateTime::fromString(u"2025-03-07T16:00:00Z"_s, Qt::ISODate)});
    // Label to the left, value to the right, filled to 32 characters, the line length expected for
    // the width of 58 passed to the formatter. "Cashier" and "Amy Moyo" take 15, leaving 17
    // spaces.
    const auto row = [](const QString &label, const QString &value) {
        return label + QString(32 - label.size() - value.size(), u' ') + value;
    };
    // When the spare width is odd the extra space goes to the right: "Harbourline" has 11
    // characters, so it gets 10 spaces before it and 11 after. The trailing spaces are part of the
    // expected line.
    const auto centred = [](const QString &text) {
        const qsizetype left = (32 - text.size()) / 2;
        return QString(left, u' ') + text + QString(32 - left - text.size(), u' ');
    };
    // Separates the blocks: heading, session, base currency, one block for ZWG and the closing
    // totals. The two empty strings that end the expected list stand for the two line breaks that
    // finish the report.
    const QString rule(32, u'-');
    // By hand: USD cash 20.00 + 5.00 taken, 3.10 handed back, on a 50.00 float: 71.90 expected.
    // ZWG 33.00 taken, 12.00 handed back: 21.00. Net: 46.75 sold less 11.10 refunded.
    EXPECT_EQ(ReceiptFormatter::formatShiftReport(report, 58).split(u'\n'),
        QStringList({centred(u"Harbourline"_s), centred(u"Z-Report"_s),
            centred(u"2025-03-07 18:00"_s), rule, row(u"Cashier"_s, u"Amy Moyo"_s),
            row(u"Session"_s, u"3f2a9c1e\u2026"_s), rule, row(u"Opening float"_s, u"50.00 USD"_s),
            row(u"Cash sales"_s, u"25.00 USD"_s), row(u"Card sales"_s, u"17.00 USD"_s),
            row(u"Mobile sales"_s, u"2.00 USD"_s), row(u"Cash refunds"_s, u"3.10 USD"_s),
            row(u"Card refunds"_s, u"7.00 USD"_s), row(u"Transactions"_s, u"5"_s),
            u"Drawer opened without sale: 2"_s, row(u"Expected cash"_s, u"71.90 USD"_s),
            row(u"Counted cash"_s, u"71.40 USD"_s), row(u"Variance"_s, u"-0.50 USD"_s), rule,
            row(u"ZWG cash taken"_s, u"33.00 ZWG"_s), row(u"ZWG cash refunds"_s, u"12.00 ZWG"_s),
            row(u"ZWG mobile sales"_s, u"24.00 ZWG"_s), row(u"ZWG expected cash"_s, u"21.00 ZWG"_s),
            row(u"ZWG counted cash"_s, u"22.00 ZWG"_s), row(u"ZWG variance"_s, u"1.00 ZWG"_s), rule,
            row(u"Returns"_s, u"3"_s), row(u"Net takings"_s, u"35.65 USD"_s), QString(),
            QString()}));
}

} // namespace
