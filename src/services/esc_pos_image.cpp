#include "esc_pos_image.h"

#include "services/esc_pos_commands.h"
#include "services/logo_image.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kStripRows = 48; // rows per raster command
constexpr int kBlackBelow = 140;

// Keyed by "<paper mm>-<sha-256 hex of the logo bytes>"; it grows by one entry per distinct logo
// and width.
QHash<QByteArray, QByteArray> &logoCache()
{
    static QHash<QByteArray, QByteArray> cache;
    return cache;
}

// Receipts read the cache on the interface thread while the branding store fills it on a
// worker: the lock covers the digest, lookups and inserts, never a decode.
QMutex &cacheLock()
{
    static QMutex lock;
    return lock;
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Every receipt carries the same logo, and hashing it costs more than laying out the rest of
// the stream, so the digest of the logo seen last is kept: comparing bytes is far cheaper.
const QByteArray &logoDigest(const QByteArray &logoBytes)
{
    static QByteArray lastBytes;
    static QByteArray lastDigest = sha256Hex(lastBytes);
    if (logoBytes != lastBytes) {
        lastBytes = logoBytes;
        lastDigest = sha256Hex(logoBytes);
    }
    return lastDigest;
}

QByteArray cacheKey(const QByteArray &logoBytes, int paperWidthMm)
{
    return QByteArray::number(paperWidthMm) + '-' + logoDigest(logoBytes);
}

// Shrinks the image into the paper's logo box keeping its proportions; never enlarges. Nearest
// neighbour keeps the edges hard, which thresholding wants anyway.
QImage fitReceiptLogo(const QImage &image, int paperWidthMm)
{
    const QSize box = paperWidthMm < 80 ? QSize(240, 60) : QSize(320, 80);
    const double scale
        = std::min(double(box.width()) / image.width(), double(box.height()) / image.height());
    if (scale >= 1)
        return image;
    const int width = std::max(1, int(std::lround(image.width() * scale)));
    const int height = std::max(1, int(std::lround(image.height() * scale)));
    QImage fitted(width, height, image.format());
    for (int y = 0; y < height; ++y) {
        const auto *source = reinterpret_cast<const QRgb *>(
            image.constScanLine(int(qint64(y) * image.height() / height)));
        auto *target = reinterpret_cast<QRgb *>(fitted.scanLine(y));
        for (int x = 0; x < width; ++x)
            target[x] = source[qint64(x) * image.width() / width];
    }
    return fitted;
}

// 0.299 R + 0.587 G + 0.114 B truncated to 8 bits. In integers, because floating point puts
// some exact values a hair low: (16, 222, 43) is 140 exactly but 139.99… in doubles.
int luminance(QRgb pixel)
{
    return (299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel)) / 1000;
}

// GS v 0 strips of at most 48 rows, one bit per pixel, leftmost pixel in the high bit. Alpha
// plays no part: a transparent pixel prints as its stored colour.
QByteArray rasterStrips(const QImage &image)
{
    const int bytesPerRow = (image.width() + 7) / 8;
    QByteArray block = escpos::alignCentre.toByteArray();
    block.reserve(block.size() + image.height() * bytesPerRow
        + (image.height() / kStripRows + 1) * escpos::rasterHeaderSize + 1
        + escpos::alignLeft.size());
    for (int first = 0; first < image.height(); first += kStripRows) {
        const int rows = std::min(kStripRows, image.height() - first);
        block += escpos::rasterImage;
        block += char(bytesPerRow & 0xff);
        block += char((bytesPerRow >> 8) & 0xff);
        block += char(rows & 0xff);
        block += char((rows >> 8) & 0xff);
        for (int y = first; y < first + rows; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int byteIndex = 0; byteIndex < bytesPerRow; ++byteIndex) {
                unsigned bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = byteIndex * 8 + bit;
                    if (x < image.width() && luminance(row[x]) < kBlackBelow)
                        bits |= 0x80u >> bit;
                }
                block += char(bits);
            }
        }
    }
    block += escpos::lineFeed;
    block += escpos::alignLeft;
    return block;
}

int littleEndian16(const QByteArray &bytes, qsizetype at)
{
    return uchar(bytes.at(at)) | (uchar(bytes.at(at + 1)) << 8);
}

// The cached block, else one laid out from `decoded`, which is decoded first when still null so
// that the caller can hand it on to the next width: a large logo takes far longer to decode than
// to lay out. Empty, and not cached, when the bytes are no image.
QByteArray cachedBlock(const QByteArray &logoBytes, int paperWidthMm, QImage &decoded)
{
    QByteArray key;
    {
        const QMutexLocker locked(&cacheLock());
        key = cacheKey(logoBytes, paperWidthMm);
        if (const auto hit = logoCache().constFind(key); hit != logoCache().cend())
            return *hit;
    }
    // 32-bit colour without premultiplying, so palettes are expanded and a transparent pixel
    // keeps the colour it was stored with.
    if (decoded.isNull())
        decoded = decodeLogoImage(logoBytes).convertToFormat(QImage::Format_ARGB32);
    if (decoded.isNull())
        return {};
    QByteArray block = rasterStrips(fitReceiptLogo(decoded, paperWidthMm));
    const QMutexLocker locked(&cacheLock());
    return *logoCache().insert(key, std::move(block));
}

} // namespace

QByteArray EscPosImageEncoder::encode(const QByteArray &logoBytes, int paperWidthMm)
{
    QImage decoded;
    return cachedBlock(logoBytes, paperWidthMm, decoded);
}

QImage EscPosImageEncoder::decode(const QByteArray &block)
{
    QList<QByteArray> rows;
    int bytesPerRow = 0;
    qsizetype at = escpos::alignCentre.size(); // the strips follow the centring
    while (block.mid(at, escpos::rasterImage.size()) == escpos::rasterImage
        && at + escpos::rasterHeaderSize <= block.size()) {
        at += escpos::rasterImage.size();
        bytesPerRow = littleEndian16(block, at);
        const int stripRows = littleEndian16(block, at + 2);
        at += 4;
        for (int row = 0; row < stripRows && at + bytesPerRow <= block.size(); ++row) {
            rows.append(block.mid(at, bytesPerRow));
            at += bytesPerRow;
        }
    }
    if (rows.isEmpty() || bytesPerRow == 0)
        return {};
    // The rows' layout is QImage's Mono: the leftmost dot in the high bit.
    QImage image(bytesPerRow * 8, int(rows.size()), QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < rows.size(); ++y)
        std::copy(rows[y].cbegin(), rows[y].cend(), image.scanLine(y));
    return image;
}

void EscPosImageEncoder::warmCache(const QByteArray &logoBytes)
{
    QImage decoded;
    for (const int paperWidthMm : {80, 58})
        cachedBlock(logoBytes, paperWidthMm, decoded);
}

void EscPosImageEncoder::clearCache()
{
    const QMutexLocker locked(&cacheLock());
    logoCache().clear();
}
