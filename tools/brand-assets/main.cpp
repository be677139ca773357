// Draws the "Orvane Rurore" wordmark twice: dark type on an opaque white ground (screens in the
// light theme, and the default receipt logo) and light type on a transparent ground (screens in
// the dark theme); and the mark alone as the application icon (PNG for Linux desktops, ICO for
// the Windows executable and installer).
//
// The light image is opaque on purpose: receipt printers ignore alpha and print a transparent
// pixel as whatever colour it stores, which after painting is black.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int kHeight = 240;
constexpr int kMargin = 40;
constexpr int kMarkSize = 160;
constexpr int kTextPixels = 104;

struct Palette {
    QColor ground;
    QColor text;
    QColor accent;
    QColor onAccent;
};

QFont wordmarkFont()
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(kTextPixels);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::PercentageSpacing, 98);
    return font;
}

// A rounded tile in the accent colour holding an open ring.
void drawMark(QPainter &painter, const QRectF &tile, const Palette &palette)
{
    const qreal scale = tile.width() / kMarkSize;
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.accent);
    painter.drawRoundedRect(tile, 36 * scale, 36 * scale);
    painter.setPen(QPen(palette.onAccent, 22 * scale, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = 38 * scale;
    painter.drawArc(tile.adjusted(inset, inset, -inset, -inset), 60 * 16, 300 * 16);
}

QImage drawIcon(const Palette &palette, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawMark(painter, QRectF(0, 0, size, size), palette);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage draw(const Palette &palette)
{
    const QFont font = wordmarkFont();
    const QFontMetrics metrics(font);
    const QString first = QStringLiteral("Orvane ");
    const QString second = QStringLiteral("Rurore");
    const int textWidth = metrics.horizontalAdvance(first + second);
    const int width = kMargin + kMarkSize + kMargin + textWidth + kMargin;

    QImage image(width, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(palette.ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    drawMark(painter, QRectF(kMargin, (kHeight - kMarkSize) / 2.0, kMarkSize, kMarkSize), palette);

    // The name, its second word in the accent colour, on the tile's centre line.
    painter.setFont(font);
    const int baseline = kHeight / 2 + (metrics.capHeight()) / 2;
    const int x = kMargin + kMarkSize + kMargin;
    painter.setPen(palette.text);
    painter.drawText(x, baseline, first);
    painter.setPen(palette.accent);
    painter.drawText(x + metrics.horizontalAdvance(first), baseline, second);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: brand-assets OUTPUT_FOLDER\n");
        return 2;
    }
    if (QFontInfo(wordmarkFont()).family() != QStringLiteral("Inter")) {
        std::fprintf(stderr, "The Inter typeface is not installed.\n");
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const Palette light{QColor(0xFF, 0xFF, 0xFF), QColor(0x1C, 0x19, 0x17),
        QColor(0xD9, 0x6B, 0x2B), QColor(0xFF, 0xFB, 0xF5)};
    const Palette dark{Qt::transparent, QColor(0xFB, 0xFA, 0xF8), QColor(0xC2, 0x61, 0x0F),
        QColor(0xFF, 0xFB, 0xF5)};
    const bool saved
        = draw(light).save(out.filePath(QStringLiteral("orvane-retail-light-long.png")), "PNG")
        && draw(dark).save(out.filePath(QStringLiteral("orvane-retail-dark-long.png")), "PNG")
        && drawIcon(light, 256).save(out.filePath(QStringLiteral("orvane-pos.png")), "PNG")
        && drawIcon(light, 256).save(out.filePath(QStringLiteral("orvane-pos.ico")), "ICO");
    if (!saved) {
        std::fprintf(stderr, "Could not write the images to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
