#pragma once

// Returns: find a sale made on this terminal, choose the units coming back (everything still
// returnable at first), confirm, have a supervisor approve with a PIN, then record the return,
// sync it and print its receipt.

#include "data/refund_payments.h"
#include "screen_controller.h"

#include <QHash>
#include <QVariant>

#include <optional>

struct ReturnLineInput;

class ReturnsController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString lookupText READ lookupText WRITE setLookupText NOTIFY changed)
    Q_PROPERTY(QString lookupError READ lookupError NOTIFY changed)
    Q_PROPERTY(bool lookingUp READ lookingUp NOTIFY changed)
    Q_PROPERTY(bool loadingRecent READ loadingRecent NOTIFY changed)
    // [{id, when, shortId, amount, returned, selected}] newest first.
    Q_PROPERTY(QVariantList recentRows READ recentRows NOTIFY changed)
    Q_PROPERTY(bool hasSale READ hasSale NOTIFY changed)
    // The selected sale: {id, status, returned, tone, completed, total, summary, notice}; tone is
    // "returned", "completed" or "other"; notice is empty or the amber box's text.
    Q_PROPERTY(QVariantMap sale READ saleView NOTIFY changed)
    // [{lineId, description, details, amount, serial, quantity, stepper, canLower, canRaise}].
    Q_PROPERTY(QVariantList lineRows READ lineRows NOTIFY changed)
    Q_PROPERTY(bool canReturn READ canReturn NOTIFY changed)
    // A return is being confirmed, approved or recorded.
    Q_PROPERTY(bool processing READ busy NOTIFY busyChanged)

public:
    explicit ReturnsController(QObject *parent = nullptr);
    explicit ReturnsController(AppState &state, QObject *parent = nullptr);

    QString lookupText() const { return m_lookupText; }
    void setLookupText(const QString &text);
    QString lookupError() const { return m_lookupError; }
    bool lookingUp() const { return m_lookingUp; }
    bool loadingRecent() const { return m_loadingRecent; }
    QVariantList recentRows() const;
    bool hasSale() const { return m_sale.has_value(); }
    QVariantMap saleView() const;
    QVariantList lineRows() const;
    bool canReturn() const;
    // In base units, as the lines are priced; none when it does not fit in 64 bits.
    std::optional<qint64> refundTotalMinor() const;
    // The chosen refund, by payment, as it is handed back in the sale's currency.
    QList<RefundShare> refunds() const;
    qint64 returnQuantity(const QString &lineId) const { return m_quantities.value(lineId, 0); }

    Q_INVOKABLE void refreshRecent();
    // An empty id looks up the field's text.
    Q_INVOKABLE void lookup(const QString &saleId = {});
    Q_INVOKABLE void stepReturn(const QString &lineId, int step);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void processReturn();
    // A copy of a recent invoice's receipt; any but the latest sale needs a supervisor.
    Q_INVOKABLE void reprintReceipt(const QString &saleId);

    void start() override;
    QCoro::Task<> loadRecent();
    // Opens the sale with that id, the one local sale whose id starts with a receipt's
    // reference ("1a2b3c4d" or "Ref 1a2b3c4d"), or the latest sale of the unit with that serial
    // number; the lookup text when `saleId` is empty.
    QCoro::Task<> lookupNow(QString saleId = {});

    // The reference in `typed` (the first characters of a sale id, in lower case), or empty.
    static QString receiptReference(const QString &typed);
    static constexpr int referenceLength = 8;
    QCoro::Task<> processReturnNow();
    QCoro::Task<> reprintReceiptNow(QString saleId);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runReturn();
    // Asks before more cash is handed back than the open till's drawer should hold in that
    // currency; false unless the cashier goes ahead.
    QCoro::Task<bool> drawerCoversRefund(QString currencyCode, QList<RefundShare> shares);
    QList<ReturnLineInput> returnLines() const;
    QString refundText() const;

    QString m_lookupText;
    QString m_lookupError;
    bool m_lookingUp = false;
    bool m_loadingRecent = true;
    QList<Sale> m_recent;
    std::optional<Sale> m_sale;
    QList<SaleLine> m_lines;
    QHash<QString, Product> m_products; // those of the selected sale's lines
    QHash<QString, qint64> m_quantities; // by sale line id
    QString m_baseCurrency = QStringLiteral("USD");
};
