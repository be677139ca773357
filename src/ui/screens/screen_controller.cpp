#include "screen_controller.h"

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
    reportFailure(std::move(action), std::move(prefix));
}

QCoro::Task<> ScreenController::reportFailure(QCoro::Task<> action, QString prefix)
{
    QPointer self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        showNotice(prefix + failureText(failure));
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
    QPointer self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        setBusy(false);
    if (failure)
        std::rethrow_exception(failure);
}
