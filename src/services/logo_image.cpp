#include "logo_image.h"

#include "services/png_exif.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Far more than the widest logo box or a receipt page needs, and 4 MiB at 32 bits a pixel.
constexpr double kMaxDecodedPixels = 1024.0 * 1024.0;

// The stored size shrunk, proportions kept, to at most kMaxDecodedPixels.
QSize decodedSize(QSize stored)
{
    const double pixels = double(stored.width()) * stored.height();
    if (!stored.isValid() || pixels <= kMaxDecodedPixels)
        return stored;
    const double scale = std::sqrt(kMaxDecodedPixels / pixels);
    return {std::max(1, int(stored.width() * scale)), std::max(1, int(stored.height() * scale))};
}

// Mirrors and flips come before the quarter turn, as in QImageIOHandler::Transformations.
QImage turned(const QImage &image, QImageIOHandler::Transformations turn)
{
    const QImage mirrored = image.mirrored(turn.testFlag(QImageIOHandler::TransformationMirror),
        turn.testFlag(QImageIOHandler::TransformationFlip));
    return turn.testFlag(QImageIOHandler::TransformationRotate90)
        ? mirrored.transformed(QTransform().rotate(90))
        : mirrored;
}

} // namespace

QImage decodeLogoImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Without this, Qt refuses a logo beyond its allocation limit outright (128 MiB at 32 bits a
    // pixel, about 5,800 × 5,800), and a smaller large one costs as much as it holds. JPEG and
    // 8-bit colour PNG shrink row by row as they decode; other kinds decode whole first, within
    // that limit.
    const QSize stored = reader.size(); // invalid where the format tells it only by decoding
    if (const QSize decoded = decodedSize(stored); decoded != stored)
        reader.setScaledSize(decoded);
    const QImage image = reader.read();
    // The reader turns a picture itself where it knows the format's orientation tag, as for
    // JPEG; Qt 6.4's PNG reader knows none, so a PNG's eXIf chunk is read here.
    if (image.isNull() || reader.supportsOption(QImageIOHandler::ImageTransformation))
        return image;
    return turned(image, pngExifOrientation(bytes));
}
