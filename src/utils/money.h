#pragma once

// Money is an integer count of minor units. Exchange rates travel as the decimal text of the
// rate times 1,000,000, and a rate says how many units of its currency one unit of the base
// currency buys: "13500000" is 13.5 per base unit, "1000000" is the base currency itself.
// Going out (amount due shown in the other currency) multiplies by the rate; coming back
// (a payment taken in it, in base units) divides, so for rates of 1 or more a full payment in
// the other currency converts back to exactly the amount that was due.

#include <QString>

#include <optional>

inline constexpr qint64 kRateScale = 1'000'000;

// A decimal integer with an optional leading minus sign and nothing else around it.
std::optional<qint64> parseDecimalInteger(const QString &text);

// The rate's millionths; a text that is not a positive integer counts as a rate of 1.
qint64 rateMillionths(const QString &rateText);

// Rounds half away from zero.
qint64 roundMinor(double value);

// A typed amount in minor units: trimmed, read with "." as the decimal point, times 100 and
// rounded half away from zero; anything that is not a number counts as 0.
qint64 parseMinor(const QString &text);

// Conversions saturate at the range of qint64 instead of wrapping; fromBaseMinorChecked says
// when the amount in the other currency would not fit at all.
qint64 toBaseMinor(qint64 amountMinor, const QString &rateText);
qint64 fromBaseMinor(qint64 baseMinor, const QString &rateText);
std::optional<qint64> fromBaseMinorChecked(qint64 baseMinor, const QString &rateText);

// The rate as people read it: "13500000" gives "13.50", "13567800" gives "13.5678", and an
// unusable rate "1.00" (trailing zeros trimmed, at least two decimals).
QString rateDecimalText(const QString &rateText);

// a + b, held at the ends of qint64 instead of wrapping: for running totals of stored amounts,
// where one absurd row must not turn a drawer's figures upside down.
qint64 saturatedSum(qint64 a, qint64 b);
qint64 saturatedDifference(qint64 a, qint64 b);

// A sum of item lines (quantity × unit price) that refuses to wrap: once a product or the sum
// no longer fits in 64 bits the total is gone for good.
class LinesTotal
{
public:
    // False when the line does not fit; the total stays unusable after that.
    bool add(qint64 quantity, qint64 unitPriceMinor);
    std::optional<qint64> value() const { return m_fits ? std::optional(m_sum) : std::nullopt; }

private:
    qint64 m_sum = 0;
    bool m_fits = true;
};

// The amount in hundredths with exactly two decimals ("12.50", "-0.05"), whatever the
// currency's own number of minor digits: the screens and receipts all show money this way.
QString decimalText(qint64 amountMinor);
// "USD 12.50".
QString formatMoney(const QString &currencyCode, qint64 amountMinor);
