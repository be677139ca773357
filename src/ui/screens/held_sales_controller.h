#pragma once

// The signed-in cashier's parked carts, newest first: recall one to the register or delete
// it after a confirmation. Recalling over a cart being built asks first: hold that cart,
// replace it, or keep it.

#include "register/register_cart_model.h"
#include "screen_controller.h"

#include <QVariant>

class HeldSalesController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // [{id, label, subtitle}] newest first.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The session's cart, which a recall would replace.
    Q_PROPERTY(RegisterCartModel *cart MEMBER m_cart NOTIFY cartChanged)

public:
    explicit HeldSalesController(QObject *parent = nullptr);
    explicit HeldSalesController(AppState &state, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QVariantList rows() const;
    const QList<HeldSale> &heldSales() const { return m_heldSales; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void recall(const QString &heldSaleId);
    Q_INVOKABLE void remove(const QString &heldSaleId);

    void start() override;
    QCoro::Task<> load();
    QCoro::Task<> recallNow(QString heldSaleId);
    QCoro::Task<> removeNow(QString heldSaleId);

    // The local date and time, "2026-03-07 09:05".
    static QString formatWhen(const QDateTime &moment);

Q_SIGNALS:
    void changed();
    void cartChanged();
    // A HeldCartSnapshot for the shell, which takes it to the register.
    void recalled(const QVariant &snapshot);

private:
    const HeldSale *find(const QString &heldSaleId) const;
    // Holds or empties the cart being built, as the cashier answers; false when they stay.
    QCoro::Task<bool> makeRoomFor(QString label);

    bool m_loading = true;
    QList<HeldSale> m_heldSales;
    QPointer<RegisterCartModel> m_cart;
};
