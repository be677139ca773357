#pragma once

// The words the terminal stores and sends for the payment methods. The back office and every
// database already written read these exact spellings, so each is written here once.

#include <QString>

#include <functional>

// Kept with its words rather than with the receipts: storage files payments under the words, the
// counter sums them and the payment dialog offers the methods, and all of them may include utils.
// Declaration order is the order the payment dialog offers them.
enum class PaymentMethod { cash, card, mobileMoney };

// The methods as sales and refunds store them; a stored payment may also name a method the
// terminal does not offer.
namespace PaymentWord {
inline constexpr QLatin1StringView cash{"CASH"};
inline constexpr QLatin1StringView card{"CARD"};
inline constexpr QLatin1StringView mobile{"MOBILE"};
} // namespace PaymentWord

// "Cash", "Card", "EcoCash".
QString paymentMethodLabel(PaymentMethod method);
// "cash", "card", "mobileMoney": the names the completion notice uses.
QString paymentMethodName(PaymentMethod method);
// "CASH", "CARD", "MOBILE": the words a sale stores.
QString paymentMethodWord(PaymentMethod method);

inline bool isCash(PaymentMethod method)
{
    return method == PaymentMethod::cash;
}
inline bool isCash(const QString &word)
{
    return word == PaymentWord::cash;
}

// The method a sale or a refund is filed under: cash whenever any line is cash, as the drawer is
// then expected to move; else the first line's. `methodOf` reads a line's method, as a
// PaymentMethod or as its word; `lines` must not be empty.
template <typename Lines, typename MethodOf>
auto primaryPaymentMethod(const Lines &lines, MethodOf methodOf)
{
    for (const auto &line : lines) {
        if (isCash(std::invoke(methodOf, line)))
            return std::invoke(methodOf, line);
    }
    return std::invoke(methodOf, lines.front());
}
