#include "services/logo_image.h"

#include "receipt_samples.h"
#include "tagged_images.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 128;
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
