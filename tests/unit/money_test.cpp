/*
 * Checks the money arithmetic: strict whole-number parsing, exchange rates held as text in
 * millionths, conversion between base and other currency in minor units, and line totals. Parsing
 * answers bad text with nullopt, whereas an unusable rate counts as one, so a conversion with it
 * leaves the amount unchanged. LinesTotal and the checked conversion give nullopt when a result
 * does not fit qint64; the unchecked conversion stops at the largest value instead.
 */
#include "utils/money.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(MoneyTest, DecimalIntegersAreStrict)
{
    EXPECT_EQ(parseDecimalInteger(QStringLiteral("1250")), 1250);
    EXPECT_EQ(parseDecimalInteger(QStringLiteral("-250")), -250);
    for (const char *bad :
        {"", "-", "1.5", " 12", "12 ", "+3", "1e3", "abc", "99999999999999999999"})
        EXPECT_EQ(parseDecimalInteger(QString::fromUtf8(bad)), std::nullopt) << bad;
}

TEST(MoneyTest, UnusableRateTextsCountAsOne)
{
    for (const char *bad : {"", "1.5", "0", "-1000000", "abc"})
        EXPECT_EQ(rateMillionths(QString::fromUtf8(bad)), kRateScale) << bad;
    EXPECT_EQ(rateMillionths(QStringLiteral("13500000")), 13'500'000);
}

TEST(MoneyTest, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(roundMinor(2.5), 3);
    EXPECT_EQ(roundMinor(-2.5), -3);
    EXPECT_EQ(roundMinor(2.4999), 2);
}

TEST(MoneyTest, BaseConversionsAreInverse)
{
    const QString rate = QStringLiteral("13500000"); // 13.5 of the other currency per base unit
    EXPECT_EQ(fromBaseMinor(1000, rate), 13500);
    EXPECT_EQ(toBaseMinor(13500, rate), 1000);
    EXPECT_EQ(toBaseMinor(1234, QStringLiteral("1000000")), 1234);
    // Whatever the amount due, paying exactly the converted amount gives it back in base units.
    for (const char *r : {"1000000", "1300000", "13500000", "27123456", "361000000"}) {
        // With a rate of at least one, rounding moves the converted amount by at most half a unit,
        // which is no more than half a base unit after dividing back: 1 at 27.123456 becomes 27,
        // then 0.995, then 1.
        for (qint64 due : {1, 99, 1001, 123457, 9999999})
            EXPECT_EQ(
                toBaseMinor(fromBaseMinor(due, QString::fromUtf8(r)), QString::fromUtf8(r)), due)
                << r << " " << due;
    }
}

TEST(MoneyTest, RatesReadAsDecimalsWithAtLeastTwoPlaces)
{
    const std::pair<const char *, const char *> cases[]
        = {{"13500000", "13.50"}, {"13567800", "13.5678"}, {"1000000", "1.00"},
            {"1234567", "1.234567"}, {"500000", "0.50"}, {"361000000", "361.00"}, {"abc", "1.00"}};
    for (const auto &[rate, text] : cases)
        EXPECT_EQ(rateDecimalText(QString::fromUtf8(rate)), QString::fromUtf8(text)) << rate;
}

// 9,999 units at 10^18 wrapped into a plausible-looking figure before.
TEST(MoneyTest, AmountsThatDoNotFitAreRefusedNotWrapped)
{
    LinesTotal total;
    EXPECT_TRUE(total.add(3, 250));
    EXPECT_EQ(total.value(), 750);
    // The product is about 10^22, while qint64 ends near 9.22 * 10^18.
    EXPECT_FALSE(total.add(9999, 1'000'000'000'000'000'000));
    EXPECT_EQ(total.value(), std::nullopt);
    EXPECT_FALSE(total.add(1, 1)); // gone for good

    LinesTotal sum;
    EXPECT_TRUE(sum.add(1, std::numeric_limits<qint64>::max()));
    EXPECT_FALSE(sum.add(1, 1));

    EXPECT_EQ(
        fromBaseMinorChecked(1'000'000'000'000'000'000, QStringLiteral("13500000")), std::nullopt);
    // 405 * 13.5 is 5467.5, and the half rounds up.
    EXPECT_EQ(fromBaseMinorChecked(405, QStringLiteral("13500000")), 5468);
    EXPECT_EQ(fromBaseMinor(1'000'000'000'000'000'000, QStringLiteral("13500000")),
        std::numeric_limits<qint64>::max());
}

} // namespace
