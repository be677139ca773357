#pragma once

// The approval a supervisor or manager gives with a PIN: a till closed with a large variance, a
// return. The dialog stays open through wrong PINs and answers with the approving employee, or
// with nothing when cancelled.

#include "app_state.h"
#include "pin_lock_countdown.h"

#include <QObject>
#include <QQmlEngine>

#include <functional>

class SupervisorPinController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window's dialog host owns the supervisor PIN controller")
    Q_PROPERTY(QString pin READ pin NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool verifying READ verifying NOTIFY changed)
    // Too many wrong PINs: the pad takes no digits until the wait is over.
    Q_PROPERTY(bool locked READ locked NOTIFY changed)

public:
    explicit SupervisorPinController(QObject *parent = nullptr);

    QString pin() const { return m_pin; }
    // While the pad is locked, the wait.
    QString errorText() const { return m_lock.locked() ? m_lock.text() : m_error; }
    bool verifying() const { return m_verifying; }
    bool locked() const { return m_lock.locked(); }

    // A fresh dialog: `approved` hears of the employee whose PIN is accepted. It opens locked
    // when the approval pad still is.
    void start(AppState &state, std::function<void(const Employee &)> approved);

    // Four digits submit.
    Q_INVOKABLE void appendDigit(const QString &digit);
    Q_INVOKABLE void backspace();
    // A physical key: digits (main row or keypad) and Backspace, key-down only.
    Q_INVOKABLE bool pressKey(int key, bool autoRepeat);

    static constexpr int pinLength = 4;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> submit();
    QCoro::Task<> loadLock();

    AppState *m_state = nullptr;
    std::function<void(const Employee &)> m_approved;
    QString m_pin;
    QString m_error;
    bool m_verifying = false;
    PinLockCountdown m_lock;
};
