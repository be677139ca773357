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

// A cut by UTF-16 units through an emoji leaves half of it: printed as U+FFFD, never as "?".
TEST_F(ReceiptEscPosTest, HalfACharacterCutAtTheColumnIsSentAsTheReplacementCharacter)
{
    ReceiptData receipt = samplePrint();
    // On 32 columns beside "12.50 USD" the left text keeps 22 units: "1x ", 18 letters and the
    // first half of the emoji.
    receipt.lines = {{QString(18, u'a') + u"\U0001F600 tail"_s, 1, 1250}};
    const std::string sent = stream(receipt, 58);
    EXPECT_NE(
        sent.find("1x " + std::string(18, 'a') + "\xef\xbf\xbd 12.50 USD\n"), std::string::npos)
        << sent;
    EXPECT_EQ(sent.find('?'), std::string::npos);
}

// Text from the back office or the settings never reaches the printer as a command: every
// control character becomes a space, in the stream as in the plain text.
TEST_F(ReceiptEscPosTest, ControlCharactersInTextArePrintedAsSpaces)
{
    const struct {
        const char *name;
        QString text;
    } hostile[] = {
        {"drawer pulse", u"Beans\x1bp\x00\x19\u00fa"_s},
        {"paper cut", u"Beans\x1dV\x00"_s},
        {"carriage return", u"Beans\rX"_s},
        {"line feed", u"Beans\nX"_s},
        {"delete and C1", u"Beans\x7f\u0085\u009b"_s},
    };
    for (const auto &c : hostile) {
        ReceiptData receipt = samplePrint();
        receipt.lines = {{c.text, 1, 100}};
        receipt.header = c.text + u"\nSecond line"_s; // a header's line feed still breaks lines
        receipt.saleId = c.text;
        const QByteArray sent = ReceiptFormatter::formatEscPos(receipt, 80);
        // The encoder's own commands are all the control bytes there are: ESC @, ESC a and the
        // feed-and-cut at the end, and line feeds.
        QByteArray text = sent;
        for (const QByteArray &command : {QByteArray("\x1b\x40", 2), QByteArray("\x1b\x61\x01", 3),
                 QByteArray("\x1b\x61\x00", 3), QByteArray("\x1d\x56\x00", 3)})
            text.replace(command, "");
        for (const char byte : text)
            EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << c.name;
        EXPECT_TRUE(sent.contains("1x Beans")) << c.name;
        EXPECT_TRUE(sent.contains("Second line")) << c.name;
        EXPECT_EQ(ReceiptFormatter::formatText(receipt, 80).count(u'\n'),
            QString::fromUtf8(sent).count(u'\n') - 3)
            << c.name; // the feed before the cut
    }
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
