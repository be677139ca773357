#pragma once

// The modal step of checkout: the amount due in the base or the alternate currency, one
// payment method or a split across cash, card and mobile money, change or shortfall, and the
// payments the register then records. It records nothing itself.

#include "services/receipt_models.h"
#include "utils/money.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <optional>

struct PaymentRequest {
    qint64 dueMinor = 0; // in the base currency
    QString baseCurrency;
    std::optional<QString> altCurrency = std::nullopt;
    // The alternate currency's rate text (utils/money.h); a missing or unusable one leaves the
    // amount due unchanged in that currency.
    std::optional<QString> altRateText = std::nullopt;

    bool operator==(const PaymentRequest &) const = default;
};

struct SplitPaymentResult {
    QString currencyCode;
    QList<PaymentLine> payments; // at least one, in minor units of currencyCode
    // What the customer handed over for the cash payment, when it was more than that payment:
    // the receipt prints it with the change. The payment itself stays the amount it covered.
    std::optional<qint64> tenderedMinor = std::nullopt;

    // Cash when any line is cash, else the first line's method.
    PaymentMethod primaryMethod() const;
    // What goes back to the customer: the amount tendered less the cash payment; 0 without one.
    qint64 changeMinor() const;
    // More than 100 times the cash it pays is likelier a slip of the finger than a note: the
    // cashier confirms it before the sale is recorded.
    bool tenderedNeedsConfirmation() const;

    bool operator==(const SplitPaymentResult &) const = default;
};

// The dialog's state and arithmetic; the window's dialog host keeps one and QML draws it.
class PaymentDialogController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window's dialog host owns the payment dialog's controller")
    Q_PROPERTY(QString baseCurrency READ baseCurrency NOTIFY changed)
    Q_PROPERTY(QString altCurrency READ altCurrency NOTIFY changed) // empty when there is none
    Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY changed)
    Q_PROPERTY(bool splitMode READ splitMode WRITE setSplitMode NOTIFY changed)
    // An index in PaymentMethod's order.
    Q_PROPERTY(int selectedMethod READ selectedMethod WRITE setSelectedMethod NOTIFY changed)
    Q_PROPERTY(QStringList methodLabels READ methodLabels CONSTANT)
    Q_PROPERTY(QString tenderedText READ tenderedText WRITE setTenderedText NOTIFY changed)
    Q_PROPERTY(QStringList splitTexts READ splitTexts NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString tenderedLabel READ tenderedLabel NOTIFY changed)
    Q_PROPERTY(QStringList splitLabels READ splitLabels NOTIFY changed)
    // The line under the tendered field in single mode, the allocation in split mode.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool statusGood READ statusGood NOTIFY changed)
    Q_PROPERTY(bool canComplete READ canComplete NOTIFY changed)

public:
    explicit PaymentDialogController(QObject *parent = nullptr);

    // Starts over on a new request: base currency, single mode, cash, the full amount tendered.
    void start(PaymentRequest request);

    QString baseCurrency() const { return m_request.baseCurrency; }
    QString altCurrency() const { return m_request.altCurrency.value_or(QString()); }
    QString currency() const { return m_currency; }
    // Only the base and the alternate code are taken; a change resets the tendered text.
    void setCurrency(const QString &code);
    bool splitMode() const { return m_splitMode; }
    void setSplitMode(bool split);
    PaymentMethod method() const { return m_method; }
    void setMethod(PaymentMethod method);
    int selectedMethod() const { return static_cast<int>(m_method); }
    void setSelectedMethod(int index);
    QStringList methodLabels() const;
    QString tenderedText() const { return m_tenderedText; }
    void setTenderedText(const QString &text);
    QStringList splitTexts() const { return m_splitTexts; }
    Q_INVOKABLE void setSplitText(int methodIndex, const QString &text);

    // The amount due in minor units of the chosen currency.
    qint64 totalInCurrency() const;
    // Single mode: tendered less the amount due, negative while short of it.
    qint64 changeMinor() const;
    qint64 splitAllocated() const;
    qint64 splitRemaining() const;
    // Split mode: the cash handed over beyond what card and mobile money leave to pay; 0 when
    // there is none, or when they leave nothing for cash to pay.
    qint64 splitChangeMinor() const;

    QString totalText() const;
    QString tenderedLabel() const;
    QStringList splitLabels() const;
    QString statusText() const;
    bool statusGood() const;
    bool canComplete() const;
    // The payments to record; nothing while "Complete sale" is disabled.
    std::optional<SplitPaymentResult> buildResult() const;

Q_SIGNALS:
    void changed();

private:
    qint64 splitMinor(PaymentMethod method) const;
    bool anySplitBelowZero() const;

    PaymentRequest m_request;
    QString m_currency;
    bool m_splitMode = false;
    PaymentMethod m_method = PaymentMethod::cash;
    QString m_tenderedText;
    QStringList m_splitTexts;
};
