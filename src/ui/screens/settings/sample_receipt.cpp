#include "sample_receipt.h"

#include "services/esc_pos_image.h"

#include <QBuffer>
#include <QImage>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kRasterStrip("\x1d\x76\x30\x00", 4);
constexpr qsizetype kLogoBlockLead = 3; // the centring command before the first strip

int littleEndian16(const QByteArray &bytes, qsizetype at)
{
    return uchar(bytes.at(at)) | (uchar(bytes.at(at + 1)) << 8);
}

// Reads the strips back: each is its command, width in bytes, height in rows, then the rows with
// the leftmost dot in the high bit, which is QImage's Mono layout.
QImage rasterImage(const QByteArray &block)
{
    QList<QByteArray> rows;
    int bytesPerRow = 0;
    qsizetype at = kLogoBlockLead;
    while (block.mid(at, kRasterStrip.size()) == kRasterStrip && at + 8 <= block.size()) {
        bytesPerRow = littleEndian16(block, at + 4);
        const int stripRows = littleEndian16(block, at + 6);
        at += 8;
        for (int row = 0; row < stripRows && at + bytesPerRow <= block.size(); ++row) {
            rows.append(block.mid(at, bytesPerRow));
            at += bytesPerRow;
        }
    }
    if (rows.isEmpty() || bytesPerRow == 0)
        return {};
    QImage image(bytesPerRow * 8, int(rows.size()), QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < rows.size(); ++y)
        std::copy(rows[y].cbegin(), rows[y].cend(), image.scanLine(y));
    return image;
}

} // namespace

ReceiptData sampleReceipt(const QString &header, const QByteArray &logoBytes)
{
    return {.saleId = u"TEST-001"_s,
        .lines = {{u"Sample item"_s, 1, 1250}, {u"Another item"_s, 2, 500}},
        .totalMinor = 2250,
        .currencyCode = u"USD"_s,
        .createdAt = QDateTime::currentDateTimeUtc(),
        .header = header,
        .logoBytes = logoBytes};
}

QString printedLogoUrl(const QByteArray &logoBytes, int paperWidthMm)
{
    const QImage image = rasterImage(EscPosImageEncoder::encode(logoBytes, paperWidthMm));
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64());
}
