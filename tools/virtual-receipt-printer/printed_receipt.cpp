/*
 * Derives a receipt's text, picture sizes, report lines and paper width from its stored blocks and
 * lists, working each out again on every call. A shared helper picks one kind of block out of the
 * list, which keeps the paper order within that kind but drops how text and pictures alternate.
 * The paper width is inferred from the content, measured with the same column and dot limits that
 * are offered to callers for laying the receipt out.
 */
#include "printed_receipt.h"

namespace virtualprinter {

namespace {

constexpr int kNarrowDots = 384; // 48 mm printable at 8 dots per millimetre
constexpr int kWideDots = 576; // 72 mm
constexpr int kFontWidthDots = 12;

// Block has to be named by the caller, while Visit is deduced; blocks of the other kind are
// skipped.
template <typename Block, typename Visit> void forEach(const PrintedReceipt &receipt, Visit visit)
{
    for (const PrintedBlock &block : receipt.blocks) {
        if (const auto *item = std::get_if<Block>(&block))
            visit(*item);
    }
}

} // namespace

// With widthDots 16, the dot at x 10, y 1 is in byte 1 * 2 + 1 = 3, shifted right by 7 - 2 = 5.
// The caller keeps x and y inside the picture, as nothing is checked here.
bool PrintedImage::dotAt(int x, int y) const
{
    const int bytesPerRow = widthDots / 8;
    return (static_cast<unsigned char>(rows.at(y * bytesPerRow + x / 8)) >> (7 - x % 8)) & 1u;
}

QStringList PrintedReceipt::textLines() const
{
    QStringList lines;
    forEach<PrintedText>(*this, [&](const PrintedText &line) { lines << line.text; });
    return lines;
}

QString PrintedReceipt::text() const
{
    QString all;
    for (const QString &line : textLines())
        all += line + u'\n';
    return all;
}

QStringList PrintedReceipt::drawerLines() const
{
    QStringList lines;
    for (const DrawerPulse &pulse : drawerPulses)
        lines << QStringLiteral("Cash drawer opened: pin %1, %2 ms on, %3 ms off")
                     .arg(pulse.pin)
                     .arg(pulse.onMs)
                     .arg(pulse.offMs);
    return lines;
}

QStringList PrintedReceipt::codeLines() const
{
    QStringList lines;
    for (const QString &code : scannedCodes)
        lines << QStringLiteral("QR code: ")
                + (code.isEmpty() ? QStringLiteral("unreadable") : code);
    return lines;
}

QList<QSize> PrintedReceipt::imageSizes() const
{
    QList<QSize> sizes;
    forEach<PrintedImage>(*this,
        [&](const PrintedImage &image) { sizes << QSize(image.widthDots, image.heightDots); });
    return sizes;
}

// One block that is too wide settles on 80: a line of 32 characters still fits 58, one of 33 does
// not. A receipt without blocks gives 58.
int PrintedReceipt::paperWidthMm() const
{
    bool narrow = true;
    forEach<PrintedText>(*this,
        [&](const PrintedText &line) { narrow = narrow && line.text.size() <= columnsFor(58); });
    forEach<PrintedImage>(*this,
        [&](const PrintedImage &image) { narrow = narrow && image.widthDots <= dotsFor(58); });
    return narrow ? 58 : 80;
}

// 384 / 12 gives 32 columns on the narrow roll, 576 / 12 gives 48 on the wide one.
int columnsFor(int paperWidthMm)
{
    return dotsFor(paperWidthMm) / kFontWidthDots;
}

int dotsFor(int paperWidthMm)
{
    return paperWidthMm < 80 ? kNarrowDots : kWideDots;
}

} // namespace virtualprinter
