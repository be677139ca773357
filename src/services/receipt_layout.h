#pragma once

// Fixed-width text layout shared by receipts and shift reports. Lengths are UTF-16 code units:
// the printers' fonts are monospaced and nothing here allows for wide characters.

#include <QDateTime>
#include <QString>

namespace receiptlayout {

// Characters per line: 32 on the narrow 58 mm roll, 42 on anything wider.
int lineWidth(int paperWidthMm);

QString rule(int width);

// Centred and padded to exactly `width`, or cut to `width` when it does not fit; never wrapped.
QString center(const QString &text, int width);

// Each line of `text` centred on its own, joined by line feeds.
QString centerEachLine(const QString &text, int width);

// `left` and `right` pushed apart to fill `width`. When both do not fit, `left` is cut so that one
// space separates it from `right`, which is always kept whole.
QString columns(const QString &left, const QString &right, int width);

// 1250 and "USD" give "12.50 USD"; -75 gives "-0.75 USD".
QString money(qint64 amountMinor, const QString &currencyCode);

// Local time as "2025-03-07 09:05".
QString formatTimestamp(const QDateTime &moment);

} // namespace receiptlayout
