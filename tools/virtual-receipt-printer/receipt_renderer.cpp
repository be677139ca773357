/*
 * Paints a receipt into a bitmap with one pixel per printer dot. It goes over the blocks twice:
 * first to add up their heights and size the paper, then to paint them while a running top
 * position moves down. Both passes break long text with the same function, so the measured height
 * and the painted one agree.
 */
#include "receipt_renderer.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>

#include <algorithm>

namespace virtualprinter {

namespace {

// Has to match the font width behind columnsFor(): 32 cells of 12 dots fill the 384 dots of the
// narrow roll exactly.
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 24;
constexpr int kLinePitch = 30; // the printers' default line spacing, in dots

// A printer carries a line longer than the paper on to the next line.
QStringList paperLines(const QString &text, int columns)
{
    // The first piece is added even when the text is empty, so a bare feed still takes up a line.
    // At 32 columns, 70 characters give pieces of 32, 32 and 6.
    QStringList lines{text.left(columns)};
    for (qsizetype start = columns; start < text.size(); start += columns)
        lines << text.mid(start, columns);
    return lines;
}

// On 384 dots of paper, content 200 dots wide starts at 92 when centred and at 184 when set right.
// Content wider than the paper starts at 0 and is cut off on the right.
int leftEdge(Alignment alignment, int paperDots, int contentDots)
{
    switch (alignment) {
    case Alignment::centre:
        return std::max(0, (paperDots - contentDots) / 2);
    case Alignment::right:
        return std::max(0, paperDots - contentDots);
    case Alignment::left:
        break;
    }
    return 0;
}

QFont receiptFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(20); // a 12-dot-wide glyph in the common monospaced faces
    return font;
}

// Has to return exactly what the painting loop adds to its top position for the same block, or
// later blocks would run off the paper.
int blockHeight(const PrintedBlock &block, int columns)
{
    if (const auto *image = std::get_if<PrintedImage>(&block))
        return image->heightDots;
    return int(paperLines(std::get<PrintedText>(block).text, columns).size()) * kLinePitch;
}

// Each character in its own cell, so the grid holds whatever the face's advance is.
void drawLine(QPainter &painter, const QString &line, int left, int top)
{
    // Positions count UTF-16 units. A surrogate pair is drawn as one character across two cells,
    // because its halves mean nothing apart.
    for (qsizetype i = 0; i < line.size();) {
        const qsizetype units = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
        const QRect cell(left + int(i) * kCellWidth, top, int(units) * kCellWidth, kCellHeight);
        painter.drawText(cell, Qt::AlignCenter, line.mid(i, units));
        i += units;
    }
}

void drawImage(QPainter &painter, const PrintedImage &image, int left, int top)
{
    // Raster rows are one bit per dot, leftmost dot in the high bit: Qt's one-bit format.
    QImage dots(reinterpret_cast<const uchar *>(image.rows.constData()), image.widthDots,
        image.heightDots, image.widthDots / 8, QImage::Format_Mono);
    // Colour 0 is white and colour 1 black, so set bits come out as ink. The QImage wraps the
    // receipt's bytes without copying them, with the row length given because QImage would
    // otherwise expect rows padded to 32 bits.
    dots.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    painter.drawImage(QPoint(left, top), dots);
}

} // namespace

QImage renderReceipt(const PrintedReceipt &receipt)
{
    const int paperMm = receipt.paperWidthMm();
    const int paperDots = dotsFor(paperMm);
    const int columns = columnsFor(paperMm);
    int height = 0;
    for (const PrintedBlock &block : receipt.blocks)
        height += blockHeight(block, columns);

    // At least one row, because a QImage of height 0 is null and cannot be painted on.
    QImage paper(paperDots, std::max(1, height), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.setFont(receiptFont());
    painter.setPen(Qt::black);
    int top = 0;
    for (const PrintedBlock &block : receipt.blocks) {
        if (const auto *image = std::get_if<PrintedImage>(&block)) {
            drawImage(
                painter, *image, leftEdge(image->alignment, paperDots, image->widthDots), top);
            top += image->heightDots;
            continue;
        }
        const auto &text = std::get<PrintedText>(block);
        for (const QString &line : paperLines(text.text, columns)) {
            const int width = int(line.size()) * kCellWidth;
            // The 6 dots of spacing go above the characters: a line at top 0 fills rows 6 to 29.
            drawLine(painter, line, leftEdge(text.alignment, paperDots, width),
                top + (kLinePitch - kCellHeight));
            top += kLinePitch;
        }
    }
    return paper;
}

} // namespace virtualprinter
