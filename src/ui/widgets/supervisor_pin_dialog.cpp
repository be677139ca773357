/*
 * Collects PIN digits from the pad or the keyboard and submits them by itself once the PIN is
 * full. A match calls the callback given to start(); a failure clears the digits, sets the error
 * and reads the pad's lock again. Both the check and the lock reading are coroutines, so the
 * controller may be gone, or started on another state, by the time they resume.
 */
#include "supervisor_pin_dialog.h"

#include "data/pin_throttle.h"
#include "utils/failure_text.h"

#include <QPointer>

using namespace Qt::StringLiterals;

SupervisorPinController::SupervisorPinController(QObject *parent)
    : QObject(parent)
{
    connect(&m_lock, &PinLockCountdown::changed, this, &SupervisorPinController::changed);
}

void SupervisorPinController::start(AppState &state, std::function<void(const Employee &)> approved)
{
    m_state = &state;
    m_approved = std::move(approved);
    m_pin.clear();
    m_error.clear();
    m_verifying = false;
    // The clock keeps a reference to the throttle, so the state has to outlive the controller's
    // use of it.
    m_lock.setClock([&throttle = state.pinThrottle()] { return throttle.steadyNow(); });
    m_lock.lockUntil(std::nullopt);
    Q_EMIT changed();
    loadLock();
}

QCoro::Task<> SupervisorPinController::loadLock()
{
    QPointer self(this);
    AppState *state = m_state;
    std::optional<SteadyTime> until;
    try {
        until = co_await state->pinThrottle().lockedUntil(PinPad::approval);
    } catch (...) {
        // An unreadable lock locks nothing here: the check itself still refuses a locked pad.
    }
    // After the wait self is tested before any member is read, and an answer from a state since
    // replaced is dropped.
    if (self && m_state == state)
        m_lock.lockUntil(until);
}

void SupervisorPinController::appendDigit(const QString &digit)
{
    if (m_verifying || !m_state || m_lock.locked())
        return;
    m_pin += digit;
    Q_EMIT changed();
    if (m_pin.size() >= pinLength)
        submit();
}

void SupervisorPinController::backspace()
{
    if (m_verifying || m_pin.isEmpty())
        return;
    m_pin.chop(1);
    Q_EMIT changed();
}

bool SupervisorPinController::pressKey(int key, bool autoRepeat)
{
    if (autoRepeat)
        return false;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        appendDigit(QString::number(key - Qt::Key_0));
        return true;
    }
    if (key == Qt::Key_Backspace) {
        backspace();
        return true;
    }
    return false;
}

QCoro::Task<> SupervisorPinController::submit()
{
    QPointer self(this);
    // Set before the wait, so that digits and backspace are ignored while the PIN is being
    // checked.
    m_verifying = true;
    m_error.clear();
    Q_EMIT changed();
    std::optional<Employee> approver;
    std::optional<QString> unchecked;
    try {
        approver = co_await m_state->verifySupervisorPin(m_pin);
    } catch (...) {
        // An unreadable staff list approves nobody, and says so rather than blame the PIN; the
        // dialog stays open for another try.
        unchecked = u"Could not check the PIN: "_s + failureText(std::current_exception());
    }
    if (!self)
        co_return;
    m_verifying = false;
    if (!approver) {
        m_error = unchecked.value_or(u"Invalid supervisor PIN"_s);
        m_pin.clear();
        Q_EMIT changed();
        // The failed try may have locked the pad, so the countdown is brought up to date.
        co_await loadLock();
        co_return;
    }
    Q_EMIT changed();
    if (m_approved)
        m_approved(*approver);
}
