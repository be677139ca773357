/*
 * Builds fixed-width lines by counting characters and padding with spaces, so rules, centred text
 * and columns line up only when they are given the same width.
 */
#include "receipt_layout.h"

#include "utils/money.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace receiptlayout {

int lineWidth(int paperWidthMm)
{
    return paperWidthMm < 80 ? 32 : 42;
}

QString rule(int width)
{
    return QString(width, u'-');
}

QString center(const QString &text, int width)
{
    if (text.size() >= width)
        return text.left(width);
    // An odd space goes to the right: 5 characters in 32 get 13 before and 14 after.
    const qsizetype leading = (width - text.size()) / 2;
    return (QString(leading, u' ') + text).leftJustified(width);
}

QString centerEachLine(const QString &text, int width)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = center(line, width);
    return lines.join(u'\n');
}

QString columns(const QString &left, const QString &right, int width)
{
    const qsizetype gap = width - left.size() - right.size();
    if (gap > 0)
        return left + QString(gap, u' ') + right;
    // An exact fit leaves no gap, so it also loses a character of `left`: 23 and 9 in 32 keep 22.
    // A `right` wider than the line still overruns it.
    const qsizetype keep = std::max<qsizetype>(0, width - right.size() - 1);
    return left.left(keep) + u' ' + right;
}

QString money(qint64 amountMinor, const QString &currencyCode)
{
    return decimalText(amountMinor) + u' ' + currencyCode;
}

QString formatTimestamp(const QDateTime &moment)
{
    return moment.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

} // namespace receiptlayout
