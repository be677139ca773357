/*
 * Keeps what the cashier chose and typed, and works out every amount from it on demand, so no
 * total is stored that could go stale. The setters change one piece of that state and emit
 * changed(), after which the texts, the status and canComplete() are read afresh. Amounts are
 * whole minor units of the chosen currency, parsed from the text fields each time. start() must
 * set up each request before the fields are used. buildResult() turns the state into payment lines
 * only when canComplete() agrees, and the result then answers questions about change and
 * implausible cash by itself.
 */
#include "payment_dialog.h"

#include "utils/money.h"

#include <QtNumeric>

#include <algorithm>
#include <array>

namespace {

// The order must match the enum's values: splitMinor() finds a method's text by its enum value,
// while setSelectedMethod() and the labels go by the position here.
constexpr std::array kMethods{PaymentMethod::cash, PaymentMethod::card, PaymentMethod::mobileMoney};

// How many times the cash it pays an amount tendered may be before the cashier is asked.
constexpr qint64 kPlausibleTenderedFactor = 100;

} // namespace

PaymentMethod SplitPaymentResult::primaryMethod() const
{
    return payments.isEmpty() ? PaymentMethod::cash
                              : primaryPaymentMethod(payments, &PaymentLine::method);
}

qint64 SplitPaymentResult::changeMinor() const
{
    if (!tenderedMinor)
        return 0;
    // Only the cash line is set against the amount tendered: 500 handed over for a cash line of
    // 400 gives 100 back, whatever a card line beside it holds.
    const auto cash = std::find_if(payments.cbegin(), payments.cend(),
        [](const PaymentLine &line) { return isCash(line.method); });
    return *tenderedMinor - (cash != payments.cend() ? cash->amountMinor : 0);
}

bool SplitPaymentResult::tenderedNeedsConfirmation() const
{
    if (!tenderedMinor)
        return false;
    // Tendered less change is the cash payment itself. For a payment of 500 the bound is 50000:
    // exactly 50000 passes without a question, 50001 asks.
    qint64 bound = 0;
    // A cash payment too large for the bound leaves nothing a tendered amount could exceed.
    return !qMulOverflow(*tenderedMinor - changeMinor(), kPlausibleTenderedFactor, &bound)
        && *tenderedMinor > bound;
}

PaymentDialogController::PaymentDialogController(QObject *parent)
    : QObject(parent)
{
    // Gives the split texts their entry for each method from the outset, as splitMinor() indexes
    // them without a check.
    start({});
}

void PaymentDialogController::start(PaymentRequest request)
{
    m_request = std::move(request);
    m_currency = m_request.baseCurrency;
    m_splitMode = false;
    m_method = PaymentMethod::cash;
    m_tenderedText = decimalText(totalInCurrency());
    m_splitTexts = QStringList(kMethods.size(), decimalText(0));
    Q_EMIT changed();
}

void PaymentDialogController::setCurrency(const QString &code)
{
    // Without an alternate currency altCurrency() is empty, so an empty code would count as
    // offered; the isEmpty() test below turns it away.
    const bool offered = code == m_request.baseCurrency || code == altCurrency();
    if (code == m_currency || !offered || code.isEmpty())
        return;
    m_currency = code;
    // The old text was an amount in the other currency, so the field is filled again with the
    // exact amount due in the new one.
    m_tenderedText = decimalText(totalInCurrency());
    Q_EMIT changed();
}

void PaymentDialogController::setSplitMode(bool split)
{
    if (m_splitMode == split)
        return;
    m_splitMode = split;
    Q_EMIT changed();
}

void PaymentDialogController::setMethod(PaymentMethod method)
{
    if (m_method == method)
        return;
    m_method = method;
    Q_EMIT changed();
}

void PaymentDialogController::setSelectedMethod(int index)
{
    if (index >= 0 && index < int(kMethods.size()))
        setMethod(kMethods[index]);
}

QStringList PaymentDialogController::methodLabels() const
{
    QStringList labels;
    for (const PaymentMethod method : kMethods)
        labels.append(paymentMethodLabel(method));
    return labels;
}

void PaymentDialogController::setTenderedText(const QString &text)
{
    if (m_tenderedText == text)
        return;
    m_tenderedText = text;
    Q_EMIT changed();
}

void PaymentDialogController::setSplitText(int methodIndex, const QString &text)
{
    if (methodIndex < 0 || methodIndex >= m_splitTexts.size() || m_splitTexts[methodIndex] == text)
        return;
    m_splitTexts[methodIndex] = text;
    Q_EMIT changed();
}

qint64 PaymentDialogController::totalInCurrency() const
{
    // The inverse of how a payment in the alternate currency is brought back to base units.
    if (m_currency != m_request.baseCurrency && m_request.altRateText)
        return fromBaseMinor(m_request.dueMinor, *m_request.altRateText);
    return m_request.dueMinor;
}

qint64 PaymentDialogController::changeMinor() const
{
    return parseMinor(m_tenderedText) - totalInCurrency();
}

qint64 PaymentDialogController::splitMinor(PaymentMethod method) const
{
    return parseMinor(m_splitTexts[static_cast<int>(method)]);
}

qint64 PaymentDialogController::splitAllocated() const
{
    qint64 allocated = 0;
    for (const PaymentMethod method : kMethods)
        allocated += splitMinor(method);
    return allocated;
}

qint64 PaymentDialogController::splitRemaining() const
{
    return totalInCurrency() - splitAllocated();
}

// Card and mobile money are counted first, and cash pays what they leave. With 1000 due, 600 by
// card and 500 in cash, cash has 400 to pay and 100 is change. With 1000 by card and 50 in cash,
// nothing is left for cash to pay, so the 50 is an excess and not change.
qint64 PaymentDialogController::splitChangeMinor() const
{
    const qint64 cashDue = totalInCurrency() - splitMinor(PaymentMethod::card)
        - splitMinor(PaymentMethod::mobileMoney);
    const qint64 cash = splitMinor(PaymentMethod::cash);
    return cashDue >= 1 && cash > cashDue ? cash - cashDue : 0;
}

bool PaymentDialogController::anySplitBelowZero() const
{
    return std::any_of(kMethods.begin(), kMethods.end(),
        [this](PaymentMethod method) { return splitMinor(method) < 0; });
}

QString PaymentDialogController::totalText() const
{
    return QStringLiteral("Total: ") + formatMoney(m_currency, totalInCurrency());
}

QString PaymentDialogController::tenderedLabel() const
{
    return QStringLiteral("Amount tendered (%1)").arg(m_currency);
}

QStringList PaymentDialogController::splitLabels() const
{
    QStringList labels;
    for (const PaymentMethod method : kMethods)
        labels.append(QStringLiteral("%1 (%2)").arg(paymentMethodLabel(method), m_currency));
    return labels;
}

QString PaymentDialogController::statusText() const
{
    if (m_splitMode) {
        // Change has to be tested first: it makes the remainder negative too, and the 100 of
        // change from a 600 and 500 split of 1000 would otherwise read as "Over by".
        if (const qint64 change = splitChangeMinor(); change > 0)
            return QStringLiteral("Change: ") + formatMoney(m_currency, change);
        const qint64 remaining = splitRemaining();
        if (remaining == 0)
            return QStringLiteral("Allocated: ") + formatMoney(m_currency, splitAllocated());
        if (remaining < 0)
            return QStringLiteral("Over by ") + formatMoney(m_currency, -remaining);
        return QStringLiteral("Remaining: ") + formatMoney(m_currency, remaining);
    }
    const qint64 change = changeMinor();
    if (change < 0)
        return QStringLiteral("Insufficient — need %1 more").arg(formatMoney(m_currency, -change));
    return QStringLiteral("Change: ") + formatMoney(m_currency, change);
}

bool PaymentDialogController::statusGood() const
{
    return m_splitMode ? splitRemaining() == 0 || splitChangeMinor() > 0 : changeMinor() >= 0;
}

bool PaymentDialogController::canComplete() const
{
    // When nothing is due, a split of zeros leaves no remainder either; asking for at least one
    // minor unit allocated keeps buildResult() from returning a result without payment lines.
    if (m_splitMode) {
        // A negative field would let the other lines add up to more than is due.
        return (splitRemaining() == 0 || splitChangeMinor() > 0) && splitAllocated() >= 1
            && !anySplitBelowZero();
    }
    // The tendered text matters to cash alone; the other methods take exactly the amount due,
    // whatever that field holds.
    return m_method != PaymentMethod::cash || changeMinor() >= 0;
}

std::optional<SplitPaymentResult> PaymentDialogController::buildResult() const
{
    if (!canComplete())
        return std::nullopt;
    SplitPaymentResult result{.currencyCode = m_currency, .payments = {}};
    if (!m_splitMode) {
        // What is due, not what was tendered: the change goes back to the customer.
        result.payments.append({.method = m_method, .amountMinor = totalInCurrency()});
        // Exact cash leaves tenderedMinor unset, and the result's changeMinor() then reports 0.
        if (m_method == PaymentMethod::cash && changeMinor() > 0)
            result.tenderedMinor = parseMinor(m_tenderedText);
        return result;
    }
    // Cash handed over beyond its part is change: the cash line records the part it covered.
    const qint64 change = splitChangeMinor();
    // In the split of 1000 into 600 by card and 500 in cash, the lines become 400 cash and 600
    // card, with 500 as tendered, so they add up to the amount due. Methods at zero get no line.
    // Whenever there is change the cash line is at least 1, so the tendered amount has a line to
    // belong to.
    for (const PaymentMethod method : kMethods) {
        const qint64 handed = splitMinor(method);
        const qint64 amount = isCash(method) ? handed - change : handed;
        if (amount > 0)
            result.payments.append({.method = method, .amountMinor = amount});
        if (isCash(method) && change > 0)
            result.tenderedMinor = handed;
    }
    return result;
}
