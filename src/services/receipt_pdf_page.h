#pragma once

// A receipt laid out for an office printer: one continuous page as wide as the receipt roll
// (57 mm, or 80 mm) and as tall as its content, with 5 mm margins, the logo centred at the top and
// the receipt text under it. The text is the fixed-width receipt layout, so it is set in a
// monospaced face: in a proportional one no amount would line up. The same page is painted onto a
// printer or written as a PDF document.

#include "services/receipt_models.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QStringList>

class QPainter;
class QPaintDevice;

class ReceiptPdfPage
{
public:
    ReceiptPdfPage(const ReceiptData &receipt, int paperWidthMm);

    // The page for this device; its height follows the device's font metrics.
    QPageLayout layoutFor(const QPaintDevice &device) const;
    // Paints the page onto a device set to layoutFor(device), from the top left of its margins.
    void paint(QPainter &painter) const;
    QByteArray toPdf() const;

    // Courier, 9 points.
    static QFont textFont();

private:
    struct Geometry;
    Geometry geometry(const QPaintDevice &device) const;

    QStringList m_lines;
    QImage m_logo; // null when the receipt has none, or its bytes are no image
    bool m_wide;
};
