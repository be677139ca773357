#pragma once

// What the receipt tests print: the test-print sample receipt and logo images made in memory.

#include "services/receipt_models.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include <functional>

// 09:05:59 local time in Africa/Harare, where the tests run.
inline QDateTime sampleTime()
{
    return QDateTime(QDate(2025, 3, 7), QTime(7, 5, 59), QTimeZone::utc());
}

// The test print of the device settings screen.
inline ReceiptData samplePrint()
{
    using namespace Qt::StringLiterals;
    return {.saleId = u"TEST-001"_s,
        .lines = {{u"Sample item"_s, 1, 1250}, {u"Another item"_s, 2, 500}},
        .totalMinor = 2250,
        .currencyCode = u"USD"_s,
        .createdAt = sampleTime(),
        .header = u"Orvane Rurore"_s};
}

// An ARGB image whose pixels come from `colourAt(x, y)`.
inline QImage paintedImage(int width, int height, const std::function<QRgb(int, int)> &colourAt)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colourAt(x, y));
    }
    return image;
}

inline QImage plainImage(int width, int height)
{
    return paintedImage(width, height, [](int, int) { return qRgb(255, 255, 255); });
}

// A white square as large as a phone photo, beyond what Qt decodes by default (128 MiB at 32 bits
// a pixel), black in its top-left ninth. Filled, not painted pixel by pixel: it has 36 million.
inline QImage largeLogo(int side = 6000)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, side / 3, side / 3, Qt::black);
    return image;
}

inline QByteArray encodedImage(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
