/*
 * Signs a cashier in by PIN and offers the cashier refresh and the terminal reset. Digits from the
 * pad and the keyboard meet in appendDigit(), which starts the check by itself once the PIN is
 * complete; checkPin() asks the state, and a refusal clears the digits and reads the lock again.
 * m_signingIn and m_refreshing keep a second check or refresh from starting while one runs.
 * Coroutines test a QPointer to the controller after their waits, since a successful sign-in
 * replaces the screen.
 */
#include "login_controller.h"

#include "data/database.h"
#include "data/pin_throttle.h"
#include "data/session.h"
#include "interface_context.h"

namespace {

// Runs `action` when the task fails, then lets the failure go on.
template <typename T, typename F> QCoro::Task<T> onFailure(QCoro::Task<T> task, F action)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        action();
        throw;
    }
}

} // namespace

LoginController::LoginController(QObject *parent)
    : LoginController(InterfaceContext::appState(), parent)
{
}

LoginController::LoginController(AppState &state, QObject *parent)
    : ScreenController(state, parent)
{
    connect(&state, &AppState::changed, this, &LoginController::changed);
    // The countdown reads the throttle's own clock, because lockedUntil() gives a time on that
    // clock. The throttle is held by reference and must outlive m_lock.
    m_lock.setClock([&throttle = state.pinThrottle()] { return throttle.steadyNow(); });
    connect(&m_lock, &PinLockCountdown::changed, this, &LoginController::changed);
}

void LoginController::start()
{
    // Neither load waits for the other, so the list can appear before the lock is known.
    launch(loadCashiers());
    launch(loadPinLock());
}

QCoro::Task<> LoginController::loadPinLock()
{
    QPointer self(this);
    const std::optional<SteadyTime> until
        = co_await state().pinThrottle().lockedUntil(PinPad::signIn);
    if (self)
        m_lock.lockUntil(until);
}

QVariantList LoginController::cashiers() const
{
    QVariantList list;
    for (const Employee &e : m_cashiers)
        list.append(
            QVariantMap{{QStringLiteral("id"), e.id}, {QStringLiteral("name"), e.fullName}});
    return list;
}

// Looked up by id each time, so the index stays right when a refresh reorders the list. Gives -1
// when nobody is selected or the selected cashier is no longer listed.
int LoginController::selectedIndex() const
{
    for (qsizetype i = 0; i < m_cashiers.size(); ++i) {
        if (m_cashiers[i].id == m_selected)
            return int(i);
    }
    return -1;
}

bool LoginController::canSignIn() const
{
    return m_selected && m_pin.size() >= requiredPinLength && !pinLocked();
}

QString LoginController::storeName() const
{
    return state().session().storeName().value_or(QString());
}

void LoginController::select(int index)
{
    if (index < 0 || index >= m_cashiers.size())
        return;
    // The digits typed so far stay, and a check already running keeps its own copy of the earlier
    // id.
    m_selected = m_cashiers[index].id;
    Q_EMIT selectionChanged();
    Q_EMIT changed();
}

void LoginController::appendDigit(const QString &digit)
{
    if (m_signingIn || pinLocked() || m_pin.size() >= requiredPinLength)
        return;
    m_pin += digit;
    Q_EMIT changed();
    // With a length of 4, the fourth digit starts the check without Enter; further digits are
    // refused above until the PIN is cleared or shortened.
    if (m_pin.size() == requiredPinLength)
        signIn();
}

void LoginController::backspace()
{
    if (m_signingIn || m_pin.isEmpty())
        return;
    m_pin.chop(1);
    Q_EMIT changed();
}

void LoginController::signIn()
{
    // Enter can arrive at any moment, for example after two digits, so the conditions are tested
    // here as well as in the view. After a check that threw, the PIN is still there and Enter
    // tries it again.
    if (m_signingIn || !canSignIn())
        return;
    launch(checkPin(*m_selected, m_pin));
}

// Both arguments are copies, so changes to the selection or the pad during the wait do not affect
// the check.
QCoro::Task<> LoginController::checkPin(QString employeeId, QString pin)
{
    QPointer self(this);
    m_signingIn = true;
    Q_EMIT changed();
    const bool signedIn = co_await onFailure(state().loginWithPin(employeeId, pin), [self] {
        if (self) {
            self->m_signingIn = false;
            Q_EMIT self->changed();
        }
    });
    if (!self)
        co_return; // signed in: the shell has replaced this screen
    if (!signedIn)
        m_pin.clear(); // the dots stay on a success until the screen goes
    m_signingIn = false;
    Q_EMIT changed();
    if (!signedIn) {
        Q_EMIT shake();
        // The wrong PIN may have been the one that starts a wait, so the lock is read again.
        co_await loadPinLock();
    }
}

QCoro::Task<> LoginController::loadCashiers()
{
    QPointer self(this);
    QList<Employee> rows = co_await state().database().cashiers();
    if (!self)
        co_return;
    m_cashiers = std::move(rows);
    // A selection that is still in the new list survives the refresh; otherwise the first cashier
    // is taken, or none when the list is empty.
    if (selectedIndex() < 0)
        m_selected = m_cashiers.isEmpty() ? std::nullopt : std::optional(m_cashiers.first().id);
    Q_EMIT cashiersChanged();
    Q_EMIT selectionChanged();
    Q_EMIT changed();
}

void LoginController::refreshCashiers()
{
    // A QCoro task runs at once up to its first wait, so m_refreshing is already set when launch()
    // returns and a second press does nothing.
    if (!m_refreshing)
        launch(refresh());
}

QCoro::Task<> LoginController::refresh()
{
    QPointer self(this);
    m_refreshing = true;
    Q_EMIT changed();
    const auto done = [self] {
        if (self) {
            self->m_refreshing = false;
            Q_EMIT self->changed();
        }
    };
    // The catalog comes first because loadCashiers() only reads the local database.
    co_await onFailure(state().refreshCatalog(), done);
    if (!self)
        co_return;
    co_await onFailure(loadCashiers(), done);
    if (!self)
        co_return;
    // An error message held by the state is shown in place of the success text.
    showNotice(state().errorMessage().value_or(QStringLiteral("Cashier list updated")));
    done();
}

// Static, so that the manager hub asks the same question. With 0 unsent events the warning is left
// out, 1 has its own singular wording, and 5 gives "5 events have not been sent".
ConfirmRequest LoginController::resetQuestion(const QString &storeName, qint64 unsentEvents)
{
    QString body = QStringLiteral("This will unbind this computer from %1, clear the local "
                                  "catalog, staff PINs, sales cache, and pending sync queue. Only "
                                  "continue if all offline sales have already synced.")
                       .arg(storeName.isEmpty() ? QStringLiteral("the current store") : storeName);
    // A reset deletes unsent events, so say how many there are.
    if (unsentEvents == 1)
        body += QStringLiteral("\n\n1 event has not been sent to the back office yet and will be "
                               "lost.");
    else if (unsentEvents > 1)
        body += QStringLiteral("\n\n%1 events have not been sent to the back office yet and will "
                               "be lost.")
                    .arg(unsentEvents);
    return {.title = QStringLiteral("Reset this terminal?"),
        .body = body,
        .cancelLabel = QStringLiteral("Cancel"),
        .confirmLabel = QStringLiteral("Reset terminal")};
}

void LoginController::resetTerminal()
{
    launch(confirmReset());
}

// The order is count, question, approver, reset; leaving at any step before the last deletes
// nothing. The controller and the dialogs are tested again after the waits, as either may have
// gone by then.
QCoro::Task<> LoginController::confirmReset()
{
    QPointer self(this);
    const qint64 unsent = co_await state().database().pendingOutboxCount();
    if (!self || !dialogs())
        co_return;
    const bool confirmed = co_await dialogs()->confirm(resetQuestion(storeName(), unsent));
    if (!self || !confirmed)
        co_return;
    // Nothing is deleted until a supervisor or manager stands behind it.
    const QList<Employee> approvers = co_await state().database().approvers();
    if (!self || !dialogs())
        co_return;
    if (approvers.isEmpty()) {
        showNotice(QStringLiteral("No supervisor or manager is stored on this terminal: the branch "
                                  "manager signs in and resets it from the manager hub."));
        co_return;
    }
    const std::optional<Employee> approver = co_await dialogs()->showSupervisorPinDialog(state());
    if (!self || !approver)
        co_return;
    co_await state().resetTerminal(approver->fullName); // reports its own failure in the banner
}

void LoginController::openManagerLogin()
{
    state().openManagerLogin();
}

bool LoginController::pressKey(int key, bool autoRepeat)
{
    // A held key counts once, so it cannot fill the PIN or repeat the sign-in.
    if (autoRepeat)
        return false;
    // Qt numbers the digit keys in sequence, so Key_7 - Key_0 is 7 and gives "7".
    if (key >= Qt::Key_0 && key <= Qt::Key_9) { // the keypad sends the same keys
        appendDigit(QString::number(key - Qt::Key_0));
        return true;
    }
    switch (key) {
    case Qt::Key_Backspace:
        backspace();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        signIn();
        return true;
    default:
        return false;
    }
}
