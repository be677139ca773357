#include "services/esc_pos_image.h"
#include "services/receipt_formatter.h"

#include "receipt_samples.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace {

class ReceiptEscPosTest : public ::testing::Test
{
protected:
    void SetUp() override { EscPosImageEncoder::clearCache(); }
};

std::string stream(const ReceiptData &receipt, int paperWidthMm)
{
    return ReceiptFormatter::formatEscPos(receipt, paperWidthMm).toStdString();
}

TEST_F(ReceiptEscPosTest, WholeReceiptWithLogoByteForByte)
{
    // 10 x 2: a row of alternating dots over a white row.
    ReceiptData receipt = samplePrint();
    receipt.logoBytes = encodedImage(paintedImage(10, 2,
        [](int x, int y) { return y == 0 && x % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); }));
    const std::string expected = "\x1b\x40"s
                                 // logo: centred, one strip of 2 rows of 2 bytes, feed, left
                                 "\x1b\x61\x01"
                                 "\x1d\x76\x30\x00\x02\x00\x02\x00"
                                 "\xaa\x80\x00\x00"
                                 "\n\x1b\x61\x00"
                                 // text: centred until the first rule
                                 "\x1b\x61\x01"
                                 "         Orvane Rurore          \n"
                                 "         Sale TEST-001          \n"
                                 "        2025-03-07 09:05        \n"
                                 "\x1b\x61\x00"
                                 "--------------------------------\n"
                                 "1x Sample item         12.50 USD\n"
                                 "2x Another item        10.00 USD\n"
                                 "--------------------------------\n"
                                 "TOTAL                  22.50 USD\n"
                                 "\n"
                                 "  Thank you for your business   \n"
                                 "\n"
                                 // feed twice and cut
                                 "\n\n\x1d\x56\x00"s;
    EXPECT_EQ(stream(receipt, 58), expected);
}

TEST_F(ReceiptEscPosTest, NoLogoOrALogoThatIsNoImageStartsWithTheText)
{
    const std::string start
        = "\x1b\x40\x1b\x61\x01"s + "              Orvane Rurore               \n";
    for (const QByteArray &logo : {QByteArray(), QByteArray("not an image")}) {
        ReceiptData receipt = samplePrint();
        receipt.logoBytes = logo;
        EXPECT_EQ(stream(receipt, 80).substr(0, start.size()), start);
    }
}

TEST_F(ReceiptEscPosTest, TextIsSentAsUtf8)
{
    ReceiptData receipt = samplePrint();
    receipt.header = u"Caf\u00e9"_s;
    // Four UTF-16 units wide: 14 spaces before it on 32 columns, 14 after.
    const std::string line = std::string(14, ' ') + "\x43\x61\x66\xc3\xa9" + std::string(14, ' ');
    EXPECT_EQ(stream(receipt, 58).substr(5, line.size() + 1), line + "\n");
}

TEST_F(ReceiptEscPosTest, LeftAlignmentStartsAtTheFirstLineBeginningWithAHyphen)
{
    ReceiptData receipt = samplePrint();
    receipt.header = u"-"_s + QString(30, u'=');
    const std::string bytes = stream(receipt, 58);
    EXPECT_EQ(bytes.substr(0, 9), "\x1b\x40\x1b\x61\x01\x1b\x61\x00-"s);
    // Once only: the rules below the header follow without another command.
    EXPECT_EQ(bytes.find("\x1b\x61\x00"s, 9), std::string::npos);
}

TEST_F(ReceiptEscPosTest, ReturnHeaderLinesAreCentredOneByOne)
{
    ReceiptData receipt = samplePrint();
    receipt.header = u"Orvane Rurore\n*** RETURN ***\nOriginal: 3f2a9c1e"_s;
    EXPECT_EQ(stream(receipt, 58).substr(5, 99),
        "         Orvane Rurore          \n"
        "         *** RETURN ***         \n"
        "       Original: 3f2a9c1e       \n");
}

} // namespace
