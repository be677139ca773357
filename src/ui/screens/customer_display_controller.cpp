/*
 * Decides what the customer's display shows and on which screen. The phase comes from two inputs:
 * the after-sale state, which takes precedence, and the cart, which chooses between sale and idle.
 * A payment starts the paid phase, the timer moves it on to thanks and then to none, and an item
 * in the cart cuts this short. Changes to settings and to the connected screens both end in
 * followSettings.
 */
#include "customer_display_controller.h"

#include "app_state.h"
#include "data/session.h"
#include "interface_context.h"
#include "services/pos_settings.h"
#include "services/receipt_branding.h"
#include "utils/money.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Uses the system's screens, with the change shown for 10 seconds and the thanks for 5.
CustomerDisplayController::CustomerDisplayController(QObject *parent)
    : CustomerDisplayController(
        InterfaceContext::appState(), SystemScreenList::instance(), 10s, 5s, parent)
{
}

CustomerDisplayController::CustomerDisplayController(AppState &state, ScreenList &screens,
    std::chrono::milliseconds changeShownFor, std::chrono::milliseconds thanksShownFor,
    QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_screens(screens)
    , m_changeShownFor(changeShownFor)
    , m_thanksShownFor(thanksShownFor)
{
    // Single shot because each step starts the timer again with its own duration.
    m_afterSaleTimer.setSingleShot(true);
    connect(&m_afterSaleTimer, &QTimer::timeout, this, &CustomerDisplayController::nextAfterSale);
    connect(&state.settingsStore(), &PosSettingsStore::changed, this,
        &CustomerDisplayController::followSettings);
    // The store's name comes with the enrolment and goes with a reset.
    connect(&state, &AppState::changed, this, &CustomerDisplayController::changed);
    // A display unplugged while shown closes, and opens again when it is back.
    connect(&screens, &ScreenList::changed, this, &CustomerDisplayController::followSettings);
    followSettings();
}

void CustomerDisplayController::setCashierWindow(QWindow *window)
{
    m_cashierWindow = window;
    // Another ScreenList given to the constructor fails this cast and is not told of the window.
    if (auto *system = qobject_cast<SystemScreenList *>(&m_screens))
        system->setCashierWindow(window);
}

void CustomerDisplayController::followSettings()
{
    const QString chosen = m_state.settingsStore().settings().customerDisplayScreen;
    // The choice must be among customerScreens, but its number is its place in names, so the third
    // name gives 2. An empty or unavailable choice gives -1.
    const bool available = !chosen.isEmpty() && m_screens.customerScreens().contains(chosen);
    const int index = available ? int(m_screens.names().indexOf(chosen)) : -1;
    if (index != m_screenIndex) {
        m_screenIndex = index;
        Q_EMIT screenChanged();
    }
}

void CustomerDisplayController::setCart(RegisterCartModel *cart)
{
    if (cart == m_cart)
        return;
    // Without this the previous cart would go on calling followCart. On the first call the
    // connection is empty and nothing happens.
    disconnect(m_cartWatch);
    m_cart = cart;
    if (cart) {
        m_cartWatch = connect(
            cart, &RegisterCartModel::cartChanged, this, &CustomerDisplayController::followCart);
    }
    Q_EMIT cartModelChanged();
    Q_EMIT changed();
}

// An empty cart does not end the after-sale phase, so emptying it after payment leaves the change
// on display.
void CustomerDisplayController::followCart()
{
    // The next customer's first item ends the last one's change and thanks.
    if (m_cart && !m_cart->isEmpty() && m_afterSale != AfterSale::none) {
        m_afterSaleTimer.stop();
        m_afterSale = AfterSale::none;
    }
    Q_EMIT changed();
}

QString CustomerDisplayController::phase() const
{
    switch (m_afterSale) {
    case AfterSale::paid:
        return u"paid"_s;
    case AfterSale::thanks:
        return u"thanks"_s;
    case AfterSale::none:
        break;
    }
    return m_cart && !m_cart->isEmpty() ? u"sale"_s : u"idle"_s;
}

QString CustomerDisplayController::totalText() const
{
    return m_cart ? m_cart->totalText() : QString();
}

// Falls back to the company's name, then to an empty text.
QString CustomerDisplayController::storeName() const
{
    const TerminalSession &session = m_state.session();
    return session.storeName().value_or(session.companyName().value_or(QString()));
}

QUrl CustomerDisplayController::logo() const
{
    const QString stored = ReceiptBrandingStore::defaultLogoFilePath();
    // Looked up on each call, and an empty URL stands for no logo.
    return QFileInfo::exists(stored) ? QUrl::fromLocalFile(stored) : QUrl();
}

void CustomerDisplayController::showPaid(const SplitPaymentResult &payment)
{
    // Adds up the split payment's lines in minor units: 1500 and 500 give 2000.
    qint64 paidMinor = 0;
    for (const PaymentLine &line : payment.payments)
        paidMinor += line.amountMinor;
    // Both amounts are kept as text, so they no longer depend on the cart.
    m_dueText = formatMoney(payment.currencyCode, paidMinor);
    m_changeText = formatMoney(payment.currencyCode, payment.changeMinor());
    m_afterSale = AfterSale::paid;
    // Starting a running timer restarts it, so a payment made during an earlier one's thanks gets
    // its full time.
    m_afterSaleTimer.start(m_changeShownFor);
    Q_EMIT changed();
}

// With 10 and 5 seconds, thanks appears 10 seconds after payment and the phase ends at 15, when
// the cart decides again.
void CustomerDisplayController::nextAfterSale()
{
    if (m_afterSale == AfterSale::paid) {
        m_afterSale = AfterSale::thanks;
        m_afterSaleTimer.start(m_thanksShownFor);
    } else {
        m_afterSale = AfterSale::none;
    }
    Q_EMIT changed();
}
