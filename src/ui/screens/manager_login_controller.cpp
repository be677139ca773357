/*
 * Holds the typed e-mail and password and passes them to the state for the sign-in. Its one notify
 * signal, changed(), also relays changes of the state and of the busy flag, because both labels
 * are computed from those on each read.
 */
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
    // The button's label follows the attempt.
    connect(this, &ScreenController::busyChanged, this, &ManagerLoginController::changed);
}

void ManagerLoginController::setEmail(const QString &email)
{
    // Setting the same text emits nothing, which keeps a two-way binding with the input field from
    // going round.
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
    return busy() ? QStringLiteral("Signing in…") : QStringLiteral("Sign in");
}

QString ManagerLoginController::backLabel() const
{
    return state().session().isActivated() ? QStringLiteral("Back to cashier sign in")
                                           : QStringLiteral("Back to terminal activation");
}

void ManagerLoginController::signIn()
{
    // The password exactly as typed. Never throws: see the error text. Once signed in, the hub
    // replaces this screen.
    if (!busy())
        launch(whileBusy(state().loginManager(m_email.trimmed(), m_password)));
}

void ManagerLoginController::goBack()
{
    // The same test as in backLabel(), so the button leads where its text says.
    if (state().session().isActivated())
        state().backToCashierLogin();
    else
        state().backToActivation();
}
