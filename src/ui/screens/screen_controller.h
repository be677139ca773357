#pragma once

// What every screen controller shares: the application state, the window's notice queue and
// dialog host (both set by the screen's QML), and a start once the screen has been built.

#include "app_state.h"
#include "utils/failure_text.h"
#include "utils/guard.h"
#include "widgets/dialog_host.h"
#include "widgets/notice_queue.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

class ScreenController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(NoticeQueue *notices READ notices WRITE setNotices NOTIFY noticesChanged)
    Q_PROPERTY(DialogHost *dialogs READ dialogs WRITE setDialogs NOTIFY dialogsChanged)
    // An action of the screen is under way; its buttons wait for it.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit ScreenController(AppState &state, QObject *parent = nullptr);

    AppState &state() const { return m_state; }
    NoticeQueue *notices() const { return m_notices; }
    void setNotices(NoticeQueue *notices);
    DialogHost *dialogs() const { return m_dialogs; }
    void setDialogs(DialogHost *dialogs);
    bool busy() const { return m_busy; }

    // The screen's first loads and timers; QML calls it once its properties are set, tests
    // call it themselves.
    virtual void start() { }

    void classBegin() override { }
    void componentComplete() override { start(); }

Q_SIGNALS:
    void noticesChanged();
    void dialogsChanged();
    void busyChanged();

protected:
    void setBusy(bool busy);
    // Runs `action` with `busy` set, and clears it however the action ends (while the screen
    // lives); what the action throws goes on to the caller.
    QCoro::Task<> whileBusy(QCoro::Task<> action);
    // Shown at the bottom of the window; dropped when the screen has no queue (some tests).
    void showNotice(const QString &text, const QString &kind = {});
    // Starts an action nobody awaits. What it lets through becomes a notice (after `prefix`)
    // while the screen lives: a throw out of a detached coroutine would end the process.
    void launch(QCoro::Task<> action, QString prefix = {});

private:
    static QCoro::Task<> clearBusyAfter(Guard<ScreenController> guard, QCoro::Task<> action);
    static QCoro::Task<> reportFailure(
        Guard<ScreenController> guard, QCoro::Task<> action, QString prefix);

    AppState &m_state;
    QPointer<NoticeQueue> m_notices;
    QPointer<DialogHost> m_dialogs;
    bool m_busy = false;
};
