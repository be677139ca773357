#pragma once

// The cashier sign-in screen: the cashiers stored on this terminal, the PIN typed so far on
// the pad or the keyboard, the PIN check, the cashier refresh and the terminal reset, which a
// supervisor or manager approves with a PIN.

#include "screen_controller.h"
#include "widgets/pin_lock_countdown.h"

#include <QVariantList>

#include <optional>

class LoginController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    // [{id, name}] in table order, for the chooser.
    Q_PROPERTY(QVariantList cashiers READ cashiers NOTIFY cashiersChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString pin READ pin NOTIFY changed)
    Q_PROPERTY(int pinLength READ pinLength CONSTANT)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY changed)
    Q_PROPERTY(bool canSignIn READ canSignIn NOTIFY changed)
    Q_PROPERTY(QString storeName READ storeName NOTIFY changed)
    // Too many wrong PINs: the pad takes no digits until the wait is over.
    Q_PROPERTY(bool pinLocked READ pinLocked NOTIFY changed)
    Q_PROPERTY(QString pinLockText READ pinLockText NOTIFY changed)

public:
    explicit LoginController(QObject *parent = nullptr);
    explicit LoginController(AppState &state, QObject *parent = nullptr);

    QVariantList cashiers() const;
    int selectedIndex() const;
    std::optional<QString> selectedCashierId() const { return m_selected; }
    QString pin() const { return m_pin; }
    int pinLength() const { return requiredPinLength; }
    bool refreshing() const { return m_refreshing; }
    bool signingIn() const { return m_signingIn; }
    bool canSignIn() const;
    // Empty when the terminal does not know it.
    QString storeName() const;
    bool pinLocked() const { return m_lock.locked(); }
    QString pinLockText() const { return m_lock.text(); }

    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void appendDigit(const QString &digit);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void refreshCashiers();
    Q_INVOKABLE void resetTerminal();
    Q_INVOKABLE void openManagerLogin();
    // A key from the physical keyboard; true when the screen used it.
    Q_INVOKABLE bool pressKey(int key, bool autoRepeat);

    // Loads the cashier list and the pad's lock, which a restart keeps.
    void start() override;

    static ConfirmRequest resetQuestion(const QString &storeName, qint64 unsentEvents);

    static constexpr int requiredPinLength = 4;

Q_SIGNALS:
    void cashiersChanged();
    void selectionChanged();
    void changed();
    // A wrong PIN: the pad shakes once.
    void shake();

private:
    QCoro::Task<> loadCashiers();
    QCoro::Task<> checkPin(QString employeeId, QString pin);
    QCoro::Task<> refresh();
    QCoro::Task<> confirmReset();
    QCoro::Task<> loadPinLock();

    QList<Employee> m_cashiers;
    std::optional<QString> m_selected;
    QString m_pin;
    bool m_refreshing = false;
    bool m_signingIn = false;
    PinLockCountdown m_lock;
};
