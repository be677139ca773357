/*
 * Checks the text that ReceiptFormatter lays out for sale receipts and shift reports, line by line
 * and space by space. A test takes a fresh sample, changes a few fields, formats it for 58 or 80
 * mm paper and mostly compares the list that linesOf returns, by index. Those indexes rest on the
 * ten lines of the sample receipt: header, sale, time, rule, two items, rule, total, blank line
 * and thanks. The shift report tests start from xReport in the same way and add the fields that
 * turn it into a Z-Report.
 */
#include "services/receipt_formatter.h"

#include "receipt_samples.h"

#include <QStringList>

#include "settle.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Padding is written as a count, so an expected line can be checked by adding up: 9 + 13 + 10
// gives the 32 characters of narrow paper.
QString spaces(int count)
{
    return QString(count, u' ');
}

// The text without its final line feed, one entry per line.
QStringList linesOf(const QString &text)
{
    // An EXPECT, because gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_TRUE(text.endsWith(u'\n'));
    // split keeps empty parts, so the blank line before the thanks stays an entry and later
    // indexes hold.
    return text.chopped(1).split(u'\n');
}

// Centred text with an odd remainder gets the extra space on the right: 32 - 13 leaves 19, which
// is 9 before and 10 after.
TEST(ReceiptFormatterTest, SamplePrintOnBothPaperWidths)
{
    struct Row {
        int paperWidthMm;
        QStringList lines;
    };
    const std::vector<Row> rows{
        {58,
            {spaces(9) + u"Orvane Rurore"_s + spaces(10),
                spaces(9) + u"Sale TEST-001"_s + spaces(10),
                spaces(8) + u"2025-03-07 09:05"_s + spaces(8), QString(32, u'-'),
                u"1x Sample item"_s + spaces(9) + u"12.50 USD"_s,
                u"2x Another item"_s + spaces(8) + u"10.00 USD"_s, QString(32, u'-'),
                u"TOTAL"_s + spaces(18) + u"22.50 USD"_s, QString(),
                spaces(2) + u"Thank you for your business"_s + spaces(3)}},
        {80,
            {spaces(14) + u"Orvane Rurore"_s + spaces(15),
                spaces(14) + u"Sale TEST-001"_s + spaces(15),
                spaces(13) + u"2025-03-07 09:05"_s + spaces(13), QString(42, u'-'),
                u"1x Sample item"_s + spaces(19) + u"12.50 USD"_s,
                u"2x Another item"_s + spaces(18) + u"10.00 USD"_s, QString(42, u'-'),
                u"TOTAL"_s + spaces(28) + u"22.50 USD"_s, QString(),
                spaces(7) + u"Thank you for your business"_s + spaces(8)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.paperWidthMm);
        EXPECT_EQ(
            linesOf(ReceiptFormatter::formatText(samplePrint(), row.paperWidthMm)), row.lines);
    }
}

TEST(ReceiptFormatterTest, FiscalLinesSitBetweenTheSaleAndTheTime)
{
    // One combination of the three optional fiscal fields and the lines it should add. An empty
    // string in a set optional must act like an unset one.
    struct Row {
        const char *name;
        std::optional<QString> number;
        bool pending;
        std::optional<QString> link;
        QStringList expected; // the lines between "Sale …" and the time
    };
    const QString link = u"https://verify.example/r/ABC123"_s;
    // 48 characters, so it exceeds the 32 of narrow paper, while the link above has 31 and just
    // fits.
    const QString longLink = u"https://verify.example/receipts/0123456789abcdef"_s;
    const std::vector<Row> rows{
        {"neither", std::nullopt, false, std::nullopt, {}},
        {"pending", std::nullopt, true, std::nullopt, {u"Fiscal: PENDING"_s}},
        {"number wins over pending", u"FN-0042"_s, true, std::nullopt, {u"Fiscal: FN-0042"_s}},
        {"empty number counts as none", QString(), true, std::nullopt, {u"Fiscal: PENDING"_s}},
        {"number and link", u"FN-0042"_s, false, link, {u"Fiscal: FN-0042"_s, u"Verify:"_s, link}},
        {"empty link prints nothing", std::nullopt, false, QString(), {}},
        {"long link is cut", std::nullopt, false, longLink, {u"Verify:"_s, longLink.left(32)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new sample for each row, so no fiscal field carries over from the row before.
        ReceiptData receipt = samplePrint();
        receipt.fiscalNumber = row.number;
        receipt.fiscalPending = row.pending;
        receipt.fiscalQrUrl = row.link;
        const QStringList lines = linesOf(ReceiptFormatter::formatText(receipt, 58));
        // Two lines stand before the fiscal block (header, sale) and eight after it (time, rule,
        // two items, rule, total, blank, thanks). With 13 lines, mid(2, 3) picks exactly the three
        // added ones.
        QStringList between = lines.mid(2, lines.size() - 10);
        // Drops the padding, so the rows above state only the words and not how they are aligned.
        for (QString &line : between)
            line = line.trimmed();
        EXPECT_EQ(between, row.expected);
        // Catches an extra or lost line elsewhere, which the slice alone could hide.
        EXPECT_EQ(lines.size(), 10 + row.expected.size());
    }
}

TEST(ReceiptFormatterTest, NegativeTotalAndNoItemLines)
{
    ReceiptData receipt = samplePrint();
    receipt.lines.clear();
    receipt.totalMinor = -300;
    const QStringList lines = linesOf(ReceiptFormatter::formatText(receipt, 58));
    // Ten lines less the two items. An ASSERT, because the indexes below would run past the end of
    // a shorter list.
    ASSERT_EQ(lines.size(), 8);
    // Both rules are still printed when nothing stands between them.
    EXPECT_EQ(lines[3], QString(32, u'-'));
    EXPECT_EQ(lines[4], QString(32, u'-'));
    EXPECT_EQ(lines[5], u"TOTAL"_s + spaces(18) + u"-3.00 USD"_s);
}

TEST(ReceiptFormatterTest, ItemAmountIsQuantityTimesUnitPriceAndTotalIsNotRecomputed)
{
    ReceiptData receipt = samplePrint();
    receipt.lines = {{u"Extra large bottled spring water"_s, 3, 41150}};
    // Deliberately disagrees with the item line, to show that the printed total is the field as
    // given.
    receipt.totalMinor = 1;
    const QStringList lines = linesOf(ReceiptFormatter::formatText(receipt, 58));
    // 3 x 41150 is 123450, printed as 1234.50 USD in 11 characters. One space goes before it,
    // which leaves 32 - 11 - 1 = 20 for the description with its quantity.
    EXPECT_EQ(lines[4], u"3x Extra large bottl 1234.50 USD"_s);
    EXPECT_EQ(lines[6], u"TOTAL"_s + spaces(19) + u"0.01 USD"_s);
}

// A serial sits under its unit's line, padded and cut like the column lines around it; a control
// character in it never reaches the printer.
TEST(ReceiptFormatterTest, SerialNumberUnderItsLine)
{
    // Two items with serials, so the receipt reads item at 4, serial at 5, item at 6 and serial at
    // 7.
    ReceiptData receipt = samplePrint();
    receipt.lines = {{.description = u"Drill"_s,
                         .quantity = 1,
                         .unitPriceMinor = 8900,
                         .serialNumber = u"12345"_s},
        {.description = u"Saw"_s,
            .quantity = 1,
            .unitPriceMinor = 100,
            .serialNumber = u"SN\x1b-0123456789-0123456789-0123456789"_s}};
    const QStringList lines = linesOf(ReceiptFormatter::formatText(receipt, 58));
    EXPECT_EQ(lines[4], u"1x Drill"_s + spaces(15) + u"89.00 USD"_s);
    EXPECT_EQ(lines[5], u"  S/N 12345"_s + spaces(21));
    // The escape character has become a space. The text is cut to 31 characters and ends in one
    // space, the same cut that a column line makes before its right-hand text, here empty.
    EXPECT_EQ(lines[7], u"  S/N SN -0123456789-0123456789 "_s);
}

// A return receipt's header names the original sale on its last line; it must survive on both
// papers, each line centred for itself.
TEST(ReceiptFormatterTest, ReturnHeaderKeepsEveryLine)
{
    ReceiptData receipt = samplePrint();
    receipt.header = u"Orvane Rurore\n*** RETURN ***\nOriginal: 3f2a9c1e"_s;
    for (const int paperWidthMm : {58, 80}) {
        SCOPED_TRACE(paperWidthMm);
        // Repeats the width rule of the layout code, so a change to the widths there has to be
        // made here too.
        const int width = paperWidthMm < 80 ? 32 : 42;
        const QStringList lines = linesOf(ReceiptFormatter::formatText(receipt, paperWidthMm));
        // The ten lines of the sample plus two more from the three-line header.
        ASSERT_EQ(lines.size(), 12);
        EXPECT_EQ(lines[0].trimmed(), u"Orvane Rurore"_s);
        EXPECT_EQ(lines[1].trimmed(), u"*** RETURN ***"_s);
        // The text has 18 characters, so the padding is 7 and 7 on narrow paper, 12 and 12 on
        // wide.
        EXPECT_EQ(lines[2],
            spaces((width - 18) / 2) + u"Original: 3f2a9c1e"_s
                + spaces(width - 18 - (width - 18) / 2));
        EXPECT_EQ(lines[3].trimmed(), u"Sale TEST-001"_s);
        // The first nine lines run from the header to the second rule. The range stops there
        // because the blank line further down has no padding at all.
        for (const QString &line : lines.mid(0, 9))
            EXPECT_EQ(line.size(), width) << line.toStdString();
    }
}

// An X-Report: the expected, counted and variance amounts are left unset, and so is the base
// currency. Net takings leave out the opening float and come to 66075, printed as 660.75.
ShiftReportData xReport()
{
    return {.title = u"X-Report"_s,
        .sessionId = u"3f2a9c1e-0b7d-4e4a-9c53-6a1f0e2d4b8c"_s,
        .cashierName = u"Tendai Moyo"_s,
        .storeName = u"Orvane Rurore"_s,
        .generatedAt = sampleTime(),
        .openingFloatMinor = 10000,
        .cashSalesMinor = 52550,
        .cardSalesMinor = 12000,
        .mobileSalesMinor = 3025,
        .cashRefundsMinor = 1500,
        .transactionCount = 17,
        .returnCount = 1,
        .drawerOpenedWithoutSale = 2,
        .netTakingsMinor = 52550 + 12000 + 3025 - 1500};
}

TEST(ShiftReportLayoutTest, XReportOnNarrowPaper)
{
    // Ends the session id after its first eight characters: 7 + 16 + 9 fills the 32.
    const QString ellipsis(u'\u2026');
    const QStringList expected{
        spaces(9) + u"Orvane Rurore"_s + spaces(10),
        spaces(12) + u"X-Report"_s + spaces(12),
        spaces(8) + u"2025-03-07 09:05"_s + spaces(8),
        QString(32, u'-'),
        u"Cashier"_s + spaces(14) + u"Tendai Moyo"_s,
        u"Session"_s + spaces(16) + u"3f2a9c1e"_s + ellipsis,
        QString(32, u'-'),
        u"Opening float"_s + spaces(9) + u"100.00 USD"_s,
        u"Cash sales"_s + spaces(12) + u"525.50 USD"_s,
        u"Card sales"_s + spaces(12) + u"120.00 USD"_s,
        u"Mobile sales"_s + spaces(11) + u"30.25 USD"_s,
        u"Cash refunds"_s + spaces(11) + u"15.00 USD"_s,
        u"Transactions"_s + spaces(18) + u"17"_s,
        u"Drawer opened without sale: 2"_s,
        QString(32, u'-'),
        u"Returns"_s + spaces(24) + u"1"_s,
        u"Net takings"_s + spaces(11) + u"660.75 USD"_s,
        QString(),
    };
    // The last expected entry is empty because the report ends in a blank line: linesOf removes
    // one line feed and the one before it remains.
    EXPECT_EQ(linesOf(ReceiptFormatter::formatShiftReport(xReport(), 58)), expected);
}

TEST(ShiftReportLayoutTest, ZReportAddsTheCountInOrder)
{
    ShiftReportData report = xReport();
    report.title = u"Z-Report"_s;
    // Shorter than the eight characters that are kept, so the whole id is printed, still followed
    // by the ellipsis.
    report.sessionId = u"abc"_s;
    report.expectedMinor = 15000;
    report.countedMinor = 14950;
    report.varianceMinor = -50;
    const QStringList lines = linesOf(ReceiptFormatter::formatShiftReport(report, 80));
    // The 18 lines of the X-Report plus the three cash count lines.
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[1], spaces(17) + u"Z-Report"_s + spaces(17));
    EXPECT_EQ(lines[5], u"Session"_s + spaces(31) + u"abc\u2026"_s);
    // They follow the drawer line at index 13 and come before the rule. The variance is negative
    // when less was counted than expected: 14950 - 15000 is -50, printed as -0.50.
    EXPECT_EQ(lines.mid(14, 3),
        (QStringList{u"Expected cash"_s + spaces(19) + u"150.00 USD"_s,
            u"Counted cash"_s + spaces(20) + u"149.50 USD"_s,
            u"Variance"_s + spaces(25) + u"-0.50 USD"_s}));
}

// A store whose base currency is not the dollar reads its own everywhere.
TEST(ShiftReportLayoutTest, FiguresAreInTheStoresBaseCurrency)
{
    ShiftReportData report = xReport();
    report.baseCurrency = u"ZWG"_s;
    const QString text = ReceiptFormatter::formatShiftReport(report, 58);
    // Searches the whole text, so a single figure left in the default currency fails the test.
    EXPECT_FALSE(text.contains(u"USD"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Opening float"_s + spaces(9) + u"100.00 ZWG"_s))
        << text.toStdString();
}

} // namespace
