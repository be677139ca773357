/*
 * Pins down the helpers that turn text, amounts and times into fixed-width receipt lines. Most
 * tests run a table of inputs through one function and compare the whole result, padding included.
 * The widths 32 and 42 used throughout are the ones that the first test ties to the paper.
 */
#include "services/receipt_layout.h"

#include <QTimeZone>

#include "settle.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;
using namespace receiptlayout;

namespace {

QString spaces(int count)
{
    return QString(count, u' ');
}

TEST(ReceiptLayoutTest, LineWidthFollowsThePaper)
{
    EXPECT_EQ(lineWidth(58), 32);
    // The wider layout starts at exactly 80 mm; anything below it that is tested gets the narrow
    // one.
    EXPECT_EQ(lineWidth(79), 32);
    EXPECT_EQ(lineWidth(80), 42);
    EXPECT_EQ(rule(32), QString(32, u'-'));
}

TEST(ReceiptLayoutTest, CenterPadsOrCuts)
{
    const QString saleId = u"Sale 3f2a9c1e-0b7d-4e4a-9c53-6a1f0e2d4b8c"_s; // 41 characters
    struct Row {
        QString text;
        int width;
        QString expected;
    };
    // The odd space goes to the right, even when it is the only one: 41 characters in 42 get none
    // before and one after. Text that fills the width is left as it is, and longer text loses its
    // end.
    const std::vector<Row> rows{
        {u"Orvane Rurore"_s, 32, spaces(9) + u"Orvane Rurore"_s + spaces(10)},
        {u"Orvane Rurore"_s, 42, spaces(14) + u"Orvane Rurore"_s + spaces(15)},
        {QString(), 32, spaces(32)},
        {QString(32, u'x'), 32, QString(32, u'x')},
        {saleId, 32, saleId.left(32)},
        {saleId, 42, saleId + u' '},
        // A line break inside the text is one more character, kept where it is.
        {u"ab\ncd"_s, 9, u"  ab\ncd  "_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(center(row.text, row.width), row.expected);
    }
}

TEST(ReceiptLayoutTest, EachHeaderLineIsCentredAndCutOnItsOwn)
{
    const QString header = u"Orvane Rurore\n*** RETURN ***\nOriginal: 3f2a9c1e"_s;
    EXPECT_EQ(centerEachLine(header, 32),
        spaces(9) + u"Orvane Rurore"_s + spaces(10) + u'\n' + spaces(9) + u"*** RETURN ***"_s
            + spaces(9) + u'\n' + spaces(7) + u"Original: 3f2a9c1e"_s + spaces(7));
    // The 40 letters are cut to 32 without affecting the next line, which is still centred: 32 - 5
    // leaves 27, so 13 before and 14 after.
    EXPECT_EQ(centerEachLine(u"%1\nshort"_s.arg(QString(40, u'L')), 32),
        QString(32, u'L') + u'\n' + spaces(13) + u"short"_s + spaces(14));
    // Without a line feed the two functions agree.
    EXPECT_EQ(centerEachLine(u"Orvane Rurore"_s, 32), center(u"Orvane Rurore"_s, 32));
}

TEST(ReceiptLayoutTest, ColumnsFillTheLineOrCutTheLeftText)
{
    struct Row {
        QString left;
        QString right;
        int width;
        QString expected;
    };
    const QString longItem = u"1x Extra large bottled spring water"_s;
    // The left text may take the width less the right text less one space, here 32 - 11 - 1 = 20.
    // When the right text alone is too wide, nothing of the left remains and the line grows to 34
    // characters.
    const std::vector<Row> rows{
        {u"TOTAL"_s, u"22.50 USD"_s, 32, u"TOTAL"_s + spaces(18) + u"22.50 USD"_s},
        {u"TOTAL"_s, u"22.50 USD"_s, 42, u"TOTAL"_s + spaces(28) + u"22.50 USD"_s},
        // Cut so that exactly one space separates it from the amount.
        {longItem, u"1234.50 USD"_s, 32, longItem.left(20) + u" 1234.50 USD"_s},
        // No gap left at all is cut the same way.
        {QString(21, u'a'), u"1234.50 USD"_s, 32, QString(20, u'a') + u" 1234.50 USD"_s},
        {QString(20, u'a'), u"1234.50 USD"_s, 32, QString(20, u'a') + u" 1234.50 USD"_s},
        // The right text is never cut, even when it alone is too wide.
        {u"abc"_s, QString(33, u'9'), 32, u' ' + QString(33, u'9')},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.left.toStdString() + " | " + row.right.toStdString());
        EXPECT_EQ(columns(row.left, row.right, row.width), row.expected);
    }
}

TEST(ReceiptLayoutTest, MoneyHasTwoDecimalsAndASign)
{
    // For -75 the whole part is 0, which has no sign of its own, so the minus has to come from the
    // amount. The smallest qint64 has no positive counterpart in that type, so plain negation
    // would overflow.
    const std::vector<std::pair<qint64, QString>> rows{
        {1250, u"12.50 USD"_s},
        {-75, u"-0.75 USD"_s},
        {0, u"0.00 USD"_s},
        {5, u"0.05 USD"_s},
        {-300, u"-3.00 USD"_s},
        {std::numeric_limits<qint64>::min(), u"-92233720368547758.08 USD"_s},
    };
    for (const auto &[amount, expected] : rows)
        EXPECT_EQ(money(amount, u"USD"_s), expected) << amount;
}

TEST(ReceiptLayoutTest, TimestampIsLocalToTheMinute)
{
    // The tests run in Africa/Harare, two hours ahead of UTC all year.
    EXPECT_EQ(formatTimestamp(QDateTime(QDate(2025, 3, 7), QTime(7, 5, 59), QTimeZone::utc())),
        u"2025-03-07 09:05"_s);
    // The two hours cross midnight, so day, month and year must move as well. In the case above,
    // the 59 seconds are dropped and not rounded up.
    EXPECT_EQ(formatTimestamp(QDateTime(QDate(2024, 12, 31), QTime(23, 30), QTimeZone::utc())),
        u"2025-01-01 01:30"_s);
}

} // namespace
