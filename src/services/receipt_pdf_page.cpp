/*
 * Turns a receipt into one page by taking the formatter's text lines and the decoded logo once, at
 * construction, and measuring them anew for each device. The page layout and the painting both
 * start from the same geometry calculation, so the height reserved and the height drawn agree as
 * long as both use the same device. The layout therefore has to be set on the device before
 * painting begins. Writing a PDF runs that sequence against an in-memory writer.
 */
#include "receipt_pdf_page.h"

#include "services/logo_image.h"
#include "services/receipt_formatter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kPointsPerMm = 72.0 / 25.4;
// 57, not 58: the printable width of a 58 mm roll.
constexpr qreal kNarrowWidthPt = 57 * kPointsPerMm;
constexpr qreal kWideWidthPt = 80 * kPointsPerMm;
constexpr qreal kMarginPt = 5 * kPointsPerMm;
constexpr qreal kNarrowLogoHeightPt = 36;
constexpr qreal kWideLogoHeightPt = 48;
constexpr qreal kLogoGapPt = 8;
constexpr qreal kFontSizePt = 9;
constexpr qreal kExtraLineSpacingPt = 2;

} // namespace

// Everything in the device's units, measured from the top left of the margins.
struct ReceiptPdfPage::Geometry {
    qreal unit; // device units per point
    QRectF logo; // empty without a logo
    qreal textTop;
    qreal lineStep;
    // Lines that would run past the right margin are narrowed (never cut), so the amounts at
    // the end of each line stay on the page.
    qreal textScaleX;
    qreal contentHeight;
};

// The 80 mm threshold matches the one that picks 42 characters per line instead of 32, so page
// width and text width change together.
ReceiptPdfPage::ReceiptPdfPage(const ReceiptData &receipt, int paperWidthMm)
    : m_lines(ReceiptFormatter::formatText(receipt, paperWidthMm).split(u'\n'))
    , m_logo(receipt.logoBytes.isEmpty() ? QImage() : decodeLogoImage(receipt.logoBytes))
    , m_wide(paperWidthMm >= 80)
{
    // The text ends in a line feed, which starts no line of its own.
    if (!m_lines.isEmpty() && m_lines.constLast().isEmpty())
        m_lines.removeLast();
}

QFont ReceiptPdfPage::textFont()
{
    QFont font(u"Courier"_s);
    font.setStyleHint(QFont::TypeWriter); // any monospaced face where Courier is missing
    font.setFixedPitch(true);
    font.setPointSizeF(kFontSizePt);
    return font;
}

ReceiptPdfPage::Geometry ReceiptPdfPage::geometry(const QPaintDevice &device) const
{
    Geometry g{};
    // Constants are in points and font metrics in device units; at 1200 dpi one point is about
    // 16.7 units.
    g.unit = device.logicalDpiY() / 72.0;
    const qreal width = ((m_wide ? kWideWidthPt : kNarrowWidthPt) - 2 * kMarginPt) * g.unit;

    if (!m_logo.isNull()) {
        const qreal boxHeight = (m_wide ? kWideLogoHeightPt : kNarrowLogoHeightPt) * g.unit;
        // The logo fills its box in one direction and is centred in the other, small images being
        // enlarged. A 200 by 100 image on the wide page becomes 96 by 48 points. Text starts below
        // the full box, however flat the logo is.
        const QSizeF fitted = QSizeF(m_logo.size()).scaled(width, boxHeight, Qt::KeepAspectRatio);
        g.logo = QRectF(
            QPointF((width - fitted.width()) / 2, (boxHeight - fitted.height()) / 2), fitted);
        g.textTop = boxHeight + kLogoGapPt * g.unit;
    }

    const QFontMetricsF metrics(textFont(), &device);
    g.lineStep = metrics.height() + kExtraLineSpacingPt * g.unit;
    qreal widest = 0;
    for (const QString &line : m_lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // One factor, taken from the widest line, serves all lines, because narrowing them separately
    // would break the columns. With Courier's advance of 0.6 em, 32 characters need 172.8 points
    // where the narrow page has about 133, giving roughly 0.77.
    g.textScaleX = widest > width ? width / widest : 1.0;
    // The extra spacing falls between lines only, so the last one's is taken off.
    g.contentHeight = g.textTop
        + (m_lines.isEmpty() ? 0 : m_lines.size() * g.lineStep - kExtraLineSpacingPt * g.unit);
    return g;
}

QPageLayout ReceiptPdfPage::layoutFor(const QPaintDevice &device) const
{
    const Geometry g = geometry(device);
    const QSizeF size(
        m_wide ? kWideWidthPt : kNarrowWidthPt, g.contentHeight / g.unit + 2 * kMarginPt);
    return QPageLayout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(kMarginPt, kMarginPt, kMarginPt, kMarginPt),
        QPageLayout::Point);
}

void ReceiptPdfPage::paint(QPainter &painter) const
{
    const Geometry g = geometry(*painter.device());
    if (!m_logo.isNull())
        painter.drawImage(g.logo, m_logo);

    const QFont font = textFont();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const qreal ascent = QFontMetricsF(font, painter.device()).ascent();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        painter.save();
        // Text is drawn from its baseline, hence the added ascent. Save and restore keep each
        // line's shift and narrowing from piling up on the next.
        painter.translate(0, g.textTop + ascent + i * g.lineStep);
        painter.scale(g.textScaleX, 1);
        painter.drawText(QPointF(0, 0), m_lines[i]);
        painter.restore();
    }
}

QByteArray ReceiptPdfPage::toPdf() const
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(u"Orvane POS"_s);
        // The layout must be in place before the painter begins, since that starts the first page
        // at the current size.
        writer.setPageLayout(layoutFor(writer));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("Could not lay out the receipt as a PDF document.");
        paint(painter);
        painter.end();
    }
    return pdf;
}
