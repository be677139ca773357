#include "money.h"

#include <cmath>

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

qint64 toBaseMinor(qint64 amountMinor, const QString &rateText)
{
    const double rate = static_cast<double>(rateMillionths(rateText)) / kRateScale;
    return roundMinor(static_cast<double>(amountMinor) / rate);
}

qint64 fromBaseMinor(qint64 baseMinor, const QString &rateText)
{
    const double rate = static_cast<double>(rateMillionths(rateText)) / kRateScale;
    return roundMinor(static_cast<double>(baseMinor) * rate);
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
