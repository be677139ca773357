#pragma once

// The approval a supervisor or manager gives with a PIN: a till closed with a large variance, a
// return. The dialog stays open through wrong PINs and answers with the approving employee, or
// with nothing when cancelled.

#include "app_state.h"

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

public:
    using QObject::QObject;

    QString pin() const { return m_pin; }
    QString errorText() const { return m_error; }
    bool verifying() const { return m_verifying; }

    // A fresh dialog: `approved` hears of the employee whose PIN is accepted.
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

    AppState *m_state = nullptr;
    std::function<void(const Employee &)> m_approved;
    QString m_pin;
    QString m_error;
    bool m_verifying = false;
};
