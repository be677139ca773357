#include "services/esc_pos_image.h"
#include "services/esc_pos_qr.h"
#include "services/printer_code_page.h"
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

// GS ( k: model 2, modules as large as fit the roll (8 dots at most), level M, the data stored,
// then printed.
TEST_F(ReceiptEscPosTest, AQrCodeIsTheFiveQrFunctionsOfGsParenK)
{
    EXPECT_EQ(escPosQrCode("abc", 58).toStdString(),
        "\x1d(k\x04\x00"
        "1A2\x00"
        "\x1d(k\x03\x00"
        "1C\x08"
        "\x1d(k\x03\x00"
        "1E1"
        "\x1d(k\x06\x00"
        "1P0abc"
        "\x1d(k\x03\x00"
        "1Q0"s);
    // A long link takes smaller modules on the narrow roll; no QR code holds 3000 bytes at M.
    const QByteArray link = "https://verify.invalid/fiscal/receipt?fn=" + QByteArray(200, '7');
    EXPECT_EQ(escPosQrCode(link, 58).at(16), '\x05');
    EXPECT_TRUE(escPosQrCode(QByteArray(3000, 'x'), 80).isEmpty());
}

// The link is cut at the paper's width; the QR code right under it carries all of it.
TEST_F(ReceiptEscPosTest, AFiscalReceiptPrintsItsWholeLinkAsAQrCodeUnderTheLine)
{
    ReceiptData receipt = samplePrint();
    receipt.fiscalNumber = u"F-1"_s;
    receipt.fiscalQrUrl = u"https://verify.invalid/fiscal/receipt?fn=F-1&sig=abc123"_s;
    const std::string link = "https://verify.invalid/fiscal/re\n";
    const std::string code = escPosQrCode(receipt.fiscalQrUrl->toUtf8(), 58).toStdString();
    const std::string printed = stream(receipt, 58);
    const std::size_t at = printed.find(link);
    ASSERT_NE(at, std::string::npos) << printed;
    EXPECT_EQ(printed.substr(at + link.size(), code.size()), code);
    EXPECT_EQ(printed.find("\x1d(k", at + link.size() + code.size()), std::string::npos);
}

// A header line that starts with "-" at the margin (one that fills the line, or a rule of its
// own) switches to left alignment before the body; the link is still followed by its QR code,
// centred as on any other receipt.
TEST_F(ReceiptEscPosTest, AFiscalQrCodeFollowsItsLinkWhateverTheHeaderHolds)
{
    ReceiptData receipt = samplePrint();
    receipt.fiscalNumber = u"F-1"_s;
    receipt.fiscalQrUrl = u"https://verify.invalid/fiscal/receipt?fn=F-1&sig=abc123"_s;
    const std::string link = "https://verify.invalid/fiscal/re\n";
    const std::string code = escPosQrCode(receipt.fiscalQrUrl->toUtf8(), 58).toStdString();
    const struct {
        QString header;
        std::string afterLink;
    } cases[] = {
        {u"--- Harbourline ---"_s, code},
        {u"--- Harbourline General Dealers ---"_s, "\x1b\x61\x01"s + code + "\x1b\x61\x00"s},
        {u"Harbourline\n"_s + QString(32, u'-'), "\x1b\x61\x01"s + code + "\x1b\x61\x00"s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        receipt.header = c.header;
        const std::string printed = stream(receipt, 58);
        const std::size_t at = printed.find(link);
        ASSERT_NE(at, std::string::npos) << printed;
        EXPECT_EQ(printed.substr(at + link.size(), c.afterLink.size()), c.afterLink);
        EXPECT_EQ(printed.find("\x1d(k", at + link.size() + c.afterLink.size()), std::string::npos);
    }
}

TEST_F(ReceiptEscPosTest, ASaleReceiptEndsWithItsIdAsACentredQrCodeAndItsReference)
{
    ReceiptData receipt = samplePrint();
    const std::string plain = stream(receipt, 58);
    receipt.scanCode = u"1a2b3c4d-0000-4000-8000-000000000001"_s;
    const std::string reference = "          Ref 1a2b3c4d          \n";
    EXPECT_EQ(stream(receipt, 58),
        plain.substr(0, plain.size() - 5) + "\x1b\x61\x01"s
            + escPosQrCode(receipt.scanCode.toUtf8(), 58).toStdString() + reference
            + "\n\n\x1d\x56\x00"s);
    EXPECT_TRUE(
        ReceiptFormatter::formatText(receipt, 58).endsWith(QString::fromStdString(reference)));
}

// A printer without UTF-8 has its code page chosen after the initialise (ESC t n) and takes each
// character as its byte in that page; what the page lacks is sent as "?".
TEST_F(ReceiptEscPosTest, ACodePageReceiptSendsEachCharacterAsItsByteInThePage)
{
    ReceiptData receipt = samplePrint();
    receipt.header = u"Café 5 €"_s;
    const std::string cp858
        = ReceiptFormatter::formatEscPos(receipt, 58, PrinterCharacterSet::cp858).toStdString();
    EXPECT_EQ(cp858.substr(0, 8 + 33),
        "\x1b\x40\x1b\x74\x13\x1b\x61\x01"s + "            Caf\x82 5 \xd5            \n");

    const struct {
        PrinterCharacterSet set;
        QByteArray select;
        QByteArray bytes;
        const char16_t *printed;
    } cases[] = {
        {PrinterCharacterSet::utf8, {}, "Caf\xc3\xa9 5 \xe2\x82\xac \xe2\x9c\x93", u"Café 5 € ✓"},
        {PrinterCharacterSet::cp437, QByteArray("\x1bt\x00", 3), "Caf\x82 5 ? ?", u"Café 5 ? ?"},
        {PrinterCharacterSet::cp858, "\x1bt\x13", "Caf\x82 5 \xd5 ?", u"Café 5 € ?"},
        {PrinterCharacterSet::cp1252, "\x1bt\x10", "Caf\xe9 5 \x80 ?", u"Café 5 € ?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(storedName(c.set).toStdString());
        EXPECT_EQ(selectCharacterSet(c.set), c.select);
        const QByteArray bytes = encodeForPrinter(u"Café 5 € ✓"_s, c.set);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(decodeFromPrinter(bytes, c.set), QString::fromUtf16(c.printed));
    }
}

// ESC p m t1 t2 after an initialise of its own: 50 ms on, 500 ms off, on the pin chosen.
TEST_F(ReceiptEscPosTest, TheDrawerPulseIsAJobOfItsOwnOnTheChosenPin)
{
    EXPECT_EQ(ReceiptFormatter::formatDrawerPulse(CashDrawerPin::pin2).toStdString(),
        "\x1b\x40\x1b\x70\x00\x19\xfa"s);
    EXPECT_EQ(ReceiptFormatter::formatDrawerPulse(CashDrawerPin::pin5).toStdString(),
        "\x1b\x40\x1b\x70\x01\x19\xfa"s);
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
