/*
 * Gives screens their notices, dialogs and busy flag, and runs their coroutines so that failures
 * are reported. Coroutines that may outlast the screen are static and reach it only through a
 * guard, asked again after the await.
 */
#include "screen_controller.h"

#include "utils/caught.h"

ScreenController::ScreenController(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
}

void ScreenController::setNotices(NoticeQueue *notices)
{
    if (m_notices == notices)
        return;
    m_notices = notices;
    Q_EMIT noticesChanged();
}

void ScreenController::setDialogs(DialogHost *dialogs)
{
    if (m_dialogs == dialogs)
        return;
    m_dialogs = dialogs;
    Q_EMIT dialogsChanged();
}

void ScreenController::showNotice(const QString &text, const QString &kind)
{
    if (m_notices)
        m_notices->show(text, kind);
}

void ScreenController::launch(QCoro::Task<> action, QString prefix)
{
    reportFailure(Guard(this), std::move(action), std::move(prefix));
}

QCoro::Task<> ScreenController::reportFailure(
    Guard<ScreenController> guard, QCoro::Task<> action, QString prefix)
{
    // Awaited even if the screen has gone, so an exception ends here either way.
    const Failure failure = co_await failureOf(std::move(action));
    ScreenController *self = guard.alive();
    if (failure && self)
        self->showNotice(prefix + failureText(failure.error));
}

void ScreenController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

QCoro::Task<> ScreenController::whileBusy(QCoro::Task<> action)
{
    // Must come before the call below: an action that has already finished clears the flag within
    // that call, and setting it afterwards would leave it on.
    setBusy(true);
    return clearBusyAfter(Guard(this), std::move(action));
}

QCoro::Task<> ScreenController::clearBusyAfter(Guard<ScreenController> guard, QCoro::Task<> action)
{
    const Failure failure = co_await failureOf(std::move(action));
    if (ScreenController *self = guard.alive())
        self->setBusy(false);
    // Rethrown only after the flag is cleared.
    if (failure)
        std::rethrow_exception(failure.error);
}
