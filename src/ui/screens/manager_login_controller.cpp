#include "manager_login_controller.h"

#include "data/session.h"
#include "interface_context.h"

ManagerLoginController::ManagerLoginController(QObject *parent)
    : ManagerLoginController(InterfaceContext::appState(), parent)
{
}

ManagerLoginController::ManagerLoginController(AppState &state, QObject *parent)
    : ScreenController(state, parent)
{
    connect(&state, &AppState::changed, this, &ManagerLoginController::changed);
}

void ManagerLoginController::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    Q_EMIT changed();
}

void ManagerLoginController::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    Q_EMIT changed();
}

QString ManagerLoginController::signInLabel() const
{
    return m_busy ? QStringLiteral("Signing in…") : QStringLiteral("Sign in");
}

QString ManagerLoginController::backLabel() const
{
    return state().session().isActivated() ? QStringLiteral("Back to cashier sign in")
                                           : QStringLiteral("Back to terminal activation");
}

void ManagerLoginController::signIn()
{
    if (!m_busy)
        launch(signInWith(m_email.trimmed(), m_password)); // the password exactly as typed
}

QCoro::Task<> ManagerLoginController::signInWith(QString email, QString password)
{
    QPointer self(this);
    m_busy = true;
    Q_EMIT changed();
    co_await state().loginManager(email, password); // never throws; see the error text
    if (!self)
        co_return; // signed in: the hub has replaced this screen
    m_busy = false;
    Q_EMIT changed();
}

void ManagerLoginController::goBack()
{
    if (state().session().isActivated())
        state().backToCashierLogin();
    else
        state().backToActivation();
}
