#pragma once

// What the window facing the customer shows: the store while nobody is being served, the cart
// and its total during a sale, the amount paid and the change once the register has recorded
// it, then thanks, then the store again. It only follows the register; it takes no input.

#include "register/register_cart_model.h"
#include "screen_list.h"
#include "widgets/payment_dialog.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>

#include <chrono>

class AppState;

class CustomerDisplayController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The index in the system's screens of the chosen one; -1 when the display is off, its
    // screen is not connected, or it is the screen the cashier works on.
    Q_PROPERTY(int screenIndex READ screenIndex NOTIFY screenChanged)
    // The cashier's window, whose screen the display never takes.
    Q_PROPERTY(
        QWindow *cashierWindow READ cashierWindow WRITE setCashierWindow NOTIFY screenChanged)
    // The signed-in session's cart, or none.
    Q_PROPERTY(RegisterCartModel *cart READ cart WRITE setCart NOTIFY cartModelChanged)
    // "idle", "sale", "paid" or "thanks".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString dueText READ dueText NOTIFY changed)
    Q_PROPERTY(QString changeText READ changeText NOTIFY changed)
    Q_PROPERTY(QString storeName READ storeName NOTIFY changed)
    // The tenant's logo as stored for its receipts; the view falls back to the brand mark.
    Q_PROPERTY(QUrl logo READ logo NOTIFY changed)

public:
    explicit CustomerDisplayController(QObject *parent = nullptr);
    // How long the change and then the thanks stay up before the store shows again.
    CustomerDisplayController(AppState &state, ScreenList &screens,
        std::chrono::milliseconds changeShownFor, std::chrono::milliseconds thanksShownFor,
        QObject *parent = nullptr);

    int screenIndex() const { return m_screenIndex; }
    QWindow *cashierWindow() const { return m_cashierWindow; }
    void setCashierWindow(QWindow *window);
    RegisterCartModel *cart() const { return m_cart; }
    void setCart(RegisterCartModel *cart);
    QString phase() const;
    QString totalText() const;
    QString dueText() const { return m_dueText; }
    QString changeText() const { return m_changeText; }
    QString storeName() const;
    QUrl logo() const;

    // The register recorded a sale paid this way.
    void showPaid(const SplitPaymentResult &payment);

Q_SIGNALS:
    void screenChanged();
    void cartModelChanged();
    void changed();

private:
    enum class AfterSale { none, paid, thanks };

    void followSettings();
    void followCart();
    void nextAfterSale();

    AppState &m_state;
    ScreenList &m_screens;
    QPointer<QWindow> m_cashierWindow;
    const std::chrono::milliseconds m_changeShownFor;
    const std::chrono::milliseconds m_thanksShownFor;
    int m_screenIndex = -1;
    QPointer<RegisterCartModel> m_cart;
    QMetaObject::Connection m_cartWatch;
    AfterSale m_afterSale = AfterSale::none;
    QString m_dueText;
    QString m_changeText;
    QTimer m_afterSaleTimer;
};
