#include "services/esc_pos_image.h"

#include "receipt_samples.h"
#include "tagged_images.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class EscPosImageTest : public ::testing::Test
{
protected:
    void SetUp() override { EscPosImageEncoder::clearCache(); }
};

// Walks a logo block and checks its framing: centre, one GS v 0 header per strip with the given
// row counts, the rows themselves, then a feed and left alignment. Returns the row bytes.
QByteArray expectStrips(const QByteArray &block, int bytesPerRow, const std::vector<int> &strips)
{
    const std::string bytes = block.toStdString();
    EXPECT_EQ(bytes.substr(0, 3), "\x1b\x61\x01");
    QByteArray rows;
    std::size_t at = 3;
    for (const int count : strips) {
        const std::string header{'\x1d', '\x76', '\x30', '\x00', char(bytesPerRow & 0xff),
            char(bytesPerRow >> 8), char(count & 0xff), char(count >> 8)};
        EXPECT_EQ(bytes.substr(at, 8), header) << "strip at byte " << at;
        at += 8;
        rows += block.mid(qsizetype(at), qsizetype(count) * bytesPerRow);
        at += std::size_t(count) * std::size_t(bytesPerRow);
    }
    EXPECT_EQ(bytes.substr(at), std::string("\x0a\x1b\x61\x00", 4));
    return rows;
}

TEST_F(EscPosImageTest, WideLogoShrinksIntoThePaperBoxInStripsOf48Rows)
{
    const QByteArray logo = encodedImage(plainImage(600, 150));
    // 80 mm: 320 x 80, 40 bytes a row; 58 mm: 240 x 60, 30 bytes a row.
    expectStrips(EscPosImageEncoder::encode(logo, 80), 40, {48, 32});
    expectStrips(EscPosImageEncoder::encode(logo, 58), 30, {48, 12});
}

TEST_F(EscPosImageTest, SmallLogoIsNotEnlargedAndPadsEachRowWithWhite)
{
    // All black: only the padding bits of the last byte stay clear.
    const QByteArray logo
        = encodedImage(paintedImage(100, 40, [](int, int) { return qRgb(0, 0, 0); }));
    for (const int paper : {58, 80}) {
        SCOPED_TRACE(paper);
        const QByteArray rows = expectStrips(EscPosImageEncoder::encode(logo, paper), 13, {40});
        for (int row = 0; row < 40; ++row) {
            EXPECT_EQ(rows.mid(row * 13, 12), QByteArray(12, '\xff'));
            EXPECT_EQ(quint8(rows[row * 13 + 12]), 0xf0);
        }
    }
}

// Target pixel (x, y) takes source pixel (2x, 2y) at half size, never a neighbour or a blend.
TEST_F(EscPosImageTest, ShrinkingSamplesTheNearestPixelFromTheTopLeft)
{
    const QByteArray logo = encodedImage(paintedImage(640, 160, [](int x, int y) {
        return x % 2 == 0 && y % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }));
    const QByteArray rows = expectStrips(EscPosImageEncoder::encode(logo, 80), 40, {48, 32});
    EXPECT_EQ(rows, QByteArray(40 * 80, '\xff'));
}

TEST_F(EscPosImageTest, PixelsBelowLuminance140PrintBlackWhateverTheirAlpha)
{
    const std::vector<QRgb> row{
        qRgb(139, 139, 139), // black
        qRgb(140, 140, 140), // white
        qRgb(255, 0, 0), // luminance 76: black
        qRgb(0, 255, 0), // 149: white
        qRgb(0, 0, 255), // 29: black
        qRgba(0, 0, 0, 0), // transparent, stored black: black
        qRgba(255, 255, 255, 0), // transparent, stored white: white
        qRgb(16, 222, 43), // exactly 140, though 139.99… in floating point: white
    };
    const QByteArray logo
        = encodedImage(paintedImage(8, 1, [&](int x, int) { return row[std::size_t(x)]; }));
    EXPECT_EQ(expectStrips(EscPosImageEncoder::encode(logo, 80), 1, {1}),
        QByteArray(1, char(0b1010'1100)));
}

TEST_F(EscPosImageTest, PaletteImagesAreExpanded)
{
    QImage image(8, 1, QImage::Format_Indexed8);
    image.setColorTable({qRgb(255, 255, 255), qRgb(20, 20, 20)});
    for (int x = 0; x < 8; ++x)
        image.setPixel(x, 0, x < 3 ? 1 : 0);
    EXPECT_EQ(expectStrips(EscPosImageEncoder::encode(encodedImage(image), 80), 1, {1}),
        QByteArray(1, char(0b1110'0000)));
}

TEST_F(EscPosImageTest, OrientationTagIsAppliedBeforeFitting)
{
    // Tagged "turn 90 degrees clockwise to view": Qt's JPEG reader reads the tag, ours the PNG's.
    const QImage stored = plainImage(100, 40);
    for (const auto &[format, logo] : {std::pair{"JPEG", jpegWithExif(stored, exifOrientation(6))},
             std::pair{"PNG", pngWithExif(stored, exifOrientation(6))}}) {
        SCOPED_TRACE(format);
        // Upright it is 40 wide and 100 high, so it shrinks to 24 x 60 and to 32 x 80.
        expectStrips(EscPosImageEncoder::encode(logo, 58), 3, {48, 12});
        expectStrips(EscPosImageEncoder::encode(logo, 80), 4, {48, 32});
    }
}

TEST_F(EscPosImageTest, BytesThatAreNoImageGiveNoBlock)
{
    for (const QByteArray &bytes :
        {QByteArray(), QByteArray("hello world"), encodedImage(plainImage(10, 10)).left(40)})
        EXPECT_TRUE(EscPosImageEncoder::encode(bytes, 80).isEmpty());
}

// The preview shows what prints: every strip's dots, each row padded with white to whole bytes.
TEST_F(EscPosImageTest, DecodingReadsEveryStripBackAsDots)
{
    const auto dark = [](int x, int y) { return (x * 7 + y * 3) % 5 == 0; };
    const QByteArray logo = encodedImage(paintedImage(
        21, 50, [&](int x, int y) { return dark(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255); }));
    const QImage printed = EscPosImageEncoder::decode(EscPosImageEncoder::encode(logo, 80));
    ASSERT_EQ(printed.size(), QSize(24, 50)); // strips of 48 and 2 rows, 3 bytes a row
    for (int y = 0; y < printed.height(); ++y) {
        for (int x = 0; x < printed.width(); ++x) {
            const bool black = x < 21 && dark(x, y);
            ASSERT_EQ(printed.pixel(x, y), black ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                << x << "," << y;
        }
    }

    for (const QByteArray &block : {QByteArray(), QByteArray("\x1b\x61\x01\x0a\x1b\x61\x00", 7),
             QByteArray("\x1b\x61\x01\x1d\x76\x30\x00\x00\x00\x01\x00", 11)})
        EXPECT_TRUE(EscPosImageEncoder::decode(block).isNull()) << block.toHex().toStdString();
}

// A block served from the cache shares its storage with the first result; a raster computed
// again cannot, because the first result still holds its storage.
TEST_F(EscPosImageTest, RasterIsComputedOncePerLogoAndWidthUntilCleared)
{
    const QByteArray logo = encodedImage(plainImage(600, 150));
    const QByteArray first80 = EscPosImageEncoder::encode(logo, 80);
    EXPECT_EQ(EscPosImageEncoder::encode(logo, 80).constData(), first80.constData());

    const QByteArray first58 = EscPosImageEncoder::encode(logo, 58);
    EXPECT_NE(first58.constData(), first80.constData());
    EscPosImageEncoder::warmCache(logo);
    EXPECT_EQ(EscPosImageEncoder::encode(logo, 58).constData(), first58.constData());
    EXPECT_EQ(EscPosImageEncoder::encode(logo, 80).constData(), first80.constData());

    // Another logo in between gets a block of its own and leaves the first one's in place.
    const QByteArray other = encodedImage(plainImage(100, 40));
    expectStrips(EscPosImageEncoder::encode(other, 80), 13, {40});
    EXPECT_EQ(EscPosImageEncoder::encode(logo, 80).constData(), first80.constData());

    EscPosImageEncoder::clearCache();
    const QByteArray again80 = EscPosImageEncoder::encode(logo, 80);
    EXPECT_NE(again80.constData(), first80.constData());
    EXPECT_EQ(again80, first80);
}

} // namespace
