#include "utils/money.h"

#include <gtest/gtest.h>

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
        for (qint64 due : {1, 99, 1001, 123457, 9999999})
            EXPECT_EQ(
                toBaseMinor(fromBaseMinor(due, QString::fromUtf8(r)), QString::fromUtf8(r)), due)
                << r << " " << due;
    }
}

} // namespace
