#include "services/logo_image.h"
#include "services/png_exif.h"

#include "receipt_samples.h"
#include "tagged_images.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// 3 x 2 and black only in its top-left corner, so each of the eight orientations puts that corner
// somewhere else or makes the picture 2 x 3.
TEST(LogoImageTest, PngIsTurnedUprightByTheOrientationInItsExifChunk)
{
    const QImage stored = paintedImage(
        3, 2, [](int x, int y) { return x + y == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); });
    struct Case {
        quint16 orientation;
        QSize upright;
        QPoint corner;
    };
    const std::vector<Case> cases{
        {1, {3, 2}, {0, 0}}, // as stored
        {2, {3, 2}, {2, 0}}, // mirrored left to right
        {3, {3, 2}, {2, 1}}, // turned half way round
        {4, {3, 2}, {0, 1}}, // mirrored top to bottom
        {5, {2, 3}, {0, 0}}, // transposed
        {6, {2, 3}, {1, 0}}, // a quarter turn clockwise
        {7, {2, 3}, {1, 2}}, // transposed the other way
        {8, {2, 3}, {0, 2}}, // a quarter turn anticlockwise
        {0, {3, 2}, {0, 0}}, // no such orientation: as stored
        {9, {3, 2}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        const QImage image = decodeLogoImage(pngWithExif(stored, exifOrientation(c.orientation)));
        ASSERT_EQ(image.size(), c.upright);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                EXPECT_EQ(isDark(image.pixel(x, y)), QPoint(x, y) == c.corner) << x << "," << y;
        }
    }
    // Little-endian TIFF reads the same.
    EXPECT_EQ(
        decodeLogoImage(pngWithExif(stored, exifOrientation(6, QDataStream::LittleEndian))).size(),
        QSize(2, 3));
}

// The chunk comes from outside: whatever its framing or content, nothing is read past the data
// and no orientation is made up.
TEST(LogoImageTest, DamagedOrMissingExifChunkGivesNoOrientation)
{
    const QByteArray tagged = pngWithExif(plainImage(3, 2), exifOrientation(6));
    const qsizetype chunkEnd = 8 + 25 + 12 + exifOrientation(6).size();
    for (qsizetype cut = 0; cut <= tagged.size(); ++cut) {
        ASSERT_EQ(pngExifOrientation(tagged.left(cut)),
            cut >= chunkEnd ? QImageIOHandler::TransformationRotate90
                            : QImageIOHandler::TransformationNone)
            << "cut at " << cut;
    }

    QByteArray overlong = tagged;
    overlong.replace(8 + 25, 4, QByteArray(4, '\xff')); // the chunk claims 4 GiB
    QByteArray orientationAsLong = exifOrientation(6);
    orientationAsLong[8 + 2 + 3] = 4; // LONG instead of SHORT
    QByteArray directoryPastTheEnd = exifOrientation(6);
    directoryPastTheEnd[7] = char(0xf0); // the first directory at 240, past the end
    const std::vector<std::pair<const char *, QByteArray>> damaged{
        {"overlong chunk", overlong},
        {"empty chunk", pngWithExif(plainImage(3, 2), {})},
        {"not TIFF", pngWithExif(plainImage(3, 2), "orientation 6")},
        {"orientation not a SHORT", pngWithExif(plainImage(3, 2), orientationAsLong)},
        {"directory past the end", pngWithExif(plainImage(3, 2), directoryPastTheEnd)},
        {"no eXIf chunk", encodedImage(plainImage(3, 2))},
        {"a JPEG", jpegWithExif(plainImage(3, 2), exifOrientation(6))},
    };
    for (const auto &[name, bytes] : damaged)
        EXPECT_EQ(pngExifOrientation(bytes), QImageIOHandler::TransformationNone) << name;
}

// Beyond Qt's default allocation limit, which refused such a logo outright. The dark ninth shows
// that the picture is the whole logo, turned as tagged.
TEST(LogoImageTest, LogoBeyondQtsDecodeLimitIsShrunkWhileDecoded)
{
    const QImage stored = largeLogo();
    const std::vector<std::tuple<const char *, QByteArray, QPointF>> cases{
        {"PNG", encodedImage(stored), {1 / 6.0, 1 / 6.0}},
        {"JPEG turned a quarter clockwise", jpegWithExif(stored, exifOrientation(6)),
            {5 / 6.0, 1 / 6.0}},
    };
    for (const auto &[name, bytes, dark] : cases) {
        SCOPED_TRACE(name);
        const QImage image = decodeLogoImage(bytes);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), image.height());
        EXPECT_GE(image.width(), 1000);
        EXPECT_LE(qint64(image.width()) * image.height(), 1024 * 1024);
        for (const QPointF &at : {dark, QPointF(0.5, 0.5), QPointF(1 - dark.x(), 1 - dark.y())}) {
            const QPoint pixel(int(at.x() * image.width()), int(at.y() * image.height()));
            EXPECT_EQ(isDark(image.pixel(pixel)), at == dark) << pixel.x() << "," << pixel.y();
        }
    }
}

} // namespace
