/*
 * Makes a fixed sale for test prints and previews, and shows a logo as printed by encoding it for
 * the printer and decoding that back.
 */
#include "sample_receipt.h"

#include "services/esc_pos_image.h"

#include <QBuffer>

using namespace Qt::StringLiterals;

ReceiptData sampleReceipt(const QString &header, const QByteArray &logoBytes)
{
    // Amounts are in minor units: 1 × 1250 + 2 × 500 = 2250, so totalMinor must follow the lines.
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
    const QImage image
        = EscPosImageEncoder::decode(EscPosImageEncoder::encode(logoBytes, paperWidthMm));
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64());
}
