/*
 * Keeps the three spellings of each payment method in one switch; the enum lookups each pick one,
 * and the lookup from stored word to label tries the methods against it in turn.
 */
#include "vocabulary.h"

namespace {

// Each method's stored word, its name in the completion notice and its label in the dialog.
struct MethodWording {
    QLatin1StringView word;
    QLatin1StringView name;
    QLatin1StringView label;
};

MethodWording wordingOf(PaymentMethod method)
{
    switch (method) {
    case PaymentMethod::cash:
        return {PaymentWord::cash, QLatin1StringView("cash"), QLatin1StringView("Cash")};
    case PaymentMethod::card:
        return {PaymentWord::card, QLatin1StringView("card"), QLatin1StringView("Card")};
    case PaymentMethod::mobileMoney:
        return {PaymentWord::mobile, QLatin1StringView("mobile money"),
            QLatin1StringView("Mobile money")};
    }
    // Each enumerator returns above; a new one needs its own case, since getting here is undefined
    // behaviour.
    Q_UNREACHABLE();
}

} // namespace

QString paymentMethodLabel(PaymentMethod method)
{
    return wordingOf(method).label;
}

QString paymentMethodName(PaymentMethod method)
{
    return wordingOf(method).name;
}

QString paymentMethodWord(PaymentMethod method)
{
    return wordingOf(method).word;
}

QString paymentWordLabel(const QString &word)
{
    // A method left out of this list would show its stored word instead of its label.
    for (const PaymentMethod method :
        {PaymentMethod::cash, PaymentMethod::card, PaymentMethod::mobileMoney}) {
        if (word == wordingOf(method).word)
            return wordingOf(method).label;
    }
    return word;
}
