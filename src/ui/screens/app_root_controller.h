#pragma once

// The root of the interface: which screen the stage shows, which palette is in use, the
// terminal's warnings as the window's notices, and the actions run once after the first frame
// (the update check).

#include "app_config.h"
#include "app_state.h"
#include "services/update_checker.h"
#include "widgets/dialog_host.h"
#include "widgets/notice_queue.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

class AppRootController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // "loading", "activation", "login", "shell", "managerLogin" or "managerHub".
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(bool darkTheme READ darkTheme NOTIFY darkThemeChanged)
    // Where the after-first-frame actions show their dialogs.
    Q_PROPERTY(DialogHost *dialogs READ dialogs WRITE setDialogs NOTIFY dialogsChanged)
    // Where the terminal's warnings show, whichever screen is up.
    Q_PROPERTY(NoticeQueue *notices READ notices WRITE setNotices NOTIFY noticesChanged)

public:
    explicit AppRootController(QObject *parent = nullptr);
    // The update check reads the downloads origin and the extra certificate authority.
    AppRootController(AppState &state, const AppConfig &config, QObject *parent = nullptr);

    QString screen() const { return m_screen; }
    bool darkTheme() const { return m_darkTheme; }
    DialogHost *dialogs() const { return m_dialogs; }
    void setDialogs(DialogHost *dialogs);
    NoticeQueue *notices() const { return m_notices; }
    void setNotices(NoticeQueue *notices);

    // The window calls this after each frame; only the first call does anything.
    Q_INVOKABLE void frameShown();

    static QString screenFor(AppState::TerminalStage stage);

Q_SIGNALS:
    void screenChanged();
    void darkThemeChanged();
    void dialogsChanged();
    void noticesChanged();

private:
    void follow();
    void showWarnings();

    AppState &m_state;
    std::shared_ptr<UpdateChecker> m_updates;
    QPointer<DialogHost> m_dialogs;
    QPointer<NoticeQueue> m_notices;
    QString m_screen;
    bool m_darkTheme = true;
    bool m_firstFrameShown = false;
};
