#pragma once

// The branch manager's sign-in with the e-mail and password of their back-office account.

#include "screen_controller.h"

class ManagerLoginController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString signInLabel READ signInLabel NOTIFY changed)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY changed)

public:
    explicit ManagerLoginController(QObject *parent = nullptr);
    explicit ManagerLoginController(AppState &state, QObject *parent = nullptr);

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString signInLabel() const;
    // Back to the cashier sign-in on an enrolled terminal, else to the activation.
    QString backLabel() const;

    // The back office judges the fields; nothing is checked here.
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void goBack();

Q_SIGNALS:
    void changed();

private:
    QString m_email;
    QString m_password;
};
