#include "money.h"

#include <QtNumeric>

#include <cmath>
#include <limits>

std::optional<qint64> parseDecimalInteger(const QString &text)
{
    const int digitsFrom = text.startsWith(u'-') ? 1 : 0;
    if (text.size() == digitsFrom)
        return std::nullopt;
    for (int i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

qint64 rateMillionths(const QString &rateText)
{
    const std::optional<qint64> rate = parseDecimalInteger(rateText);
    // Zero or a negative rate would divide by zero or flip signs; treat it as unusable.
    return rate && *rate > 0 ? *rate : kRateScale;
}

qint64 roundMinor(double value)
{
    return std::llround(value);
}

qint64 parseMinor(const QString &text)
{
    // Larger typed amounts lose their cents in a double; no till takes them, so they count as 0.
    constexpr double largestAmount = 1e11;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > largestAmount)
        return 0;
    // Through the shortest decimal text of the product, so that 1.005 gives 101 as written and
    // not the 100 of its binary value 100.4999…
    return roundMinor(QString::number(value * 100, 'g', 15).toDouble());
}

namespace {

double rateOf(const QString &rateText)
{
    return static_cast<double>(rateMillionths(rateText)) / kRateScale;
}

// 2^63 is exactly representable; anything from there on is out of range either way.
constexpr double kBeyondRange = 9223372036854775808.0;

std::optional<qint64> fittingMinor(double value)
{
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || rounded >= kBeyondRange || rounded < -kBeyondRange)
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

qint64 saturatedMinor(double value)
{
    if (const std::optional<qint64> minor = fittingMinor(value))
        return *minor;
    return value < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

} // namespace

qint64 toBaseMinor(qint64 amountMinor, const QString &rateText)
{
    return saturatedMinor(static_cast<double>(amountMinor) / rateOf(rateText));
}

qint64 fromBaseMinor(qint64 baseMinor, const QString &rateText)
{
    return saturatedMinor(static_cast<double>(baseMinor) * rateOf(rateText));
}

std::optional<qint64> fromBaseMinorChecked(qint64 baseMinor, const QString &rateText)
{
    return fittingMinor(static_cast<double>(baseMinor) * rateOf(rateText));
}

QString rateDecimalText(const QString &rateText)
{
    const qint64 millionths = rateMillionths(rateText);
    QString fraction = QStringLiteral("%1").arg(millionths % kRateScale, 6, 10, QLatin1Char('0'));
    while (fraction.size() > 2 && fraction.endsWith(u'0'))
        fraction.chop(1);
    return QString::number(millionths / kRateScale) + u'.' + fraction;
}

qint64 saturatedSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!qAddOverflow(a, b, &sum))
        return sum;
    return b < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

qint64 saturatedDifference(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (!qSubOverflow(a, b, &difference))
        return difference;
    return b > 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

bool LinesTotal::add(qint64 quantity, qint64 unitPriceMinor)
{
    qint64 amount = 0;
    if (m_fits)
        m_fits = !qMulOverflow(quantity, unitPriceMinor, &amount)
            && !qAddOverflow(m_sum, amount, &m_sum);
    return m_fits;
}

QString decimalText(qint64 amountMinor)
{
    // Unsigned, so that the most negative amount has a magnitude too.
    const quint64 magnitude = amountMinor < 0 ? 0 - quint64(amountMinor) : quint64(amountMinor);
    return QStringLiteral("%1%2.%3")
        .arg(amountMinor < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString formatMoney(const QString &currencyCode, qint64 amountMinor)
{
    return currencyCode + u' ' + decimalText(amountMinor);
}
