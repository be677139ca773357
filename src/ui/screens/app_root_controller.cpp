/*
 * Turns the terminal's state into what the window shows: a screen name, a palette and notices.
 * Each state change runs follow, which compares with the values last announced and signals only
 * real differences. Warnings stay with the state until a notice queue is attached, and the update
 * check gets whatever dialog host is set when the first frame is shown.
 */
#include "app_root_controller.h"

#include "interface_context.h"
#include "widgets/theme_brightness.h"
#include "widgets/update_prompt.h"

#include <QCoreApplication>

AppRootController::AppRootController(QObject *parent)
    : AppRootController(InterfaceContext::appState(), InterfaceContext::config(), parent)
{
}

AppRootController::AppRootController(AppState &state, const AppConfig &config, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_updates(std::make_shared<UpdateChecker>(
          config.downloadsOrigin, QCoreApplication::applicationVersion(), config.caFile))
{
    connect(&state, &AppState::changed, this, &AppRootController::follow);
    connect(&state, &AppState::warned, this, &AppRootController::showWarnings);
    // Sets the screen and palette at once, without waiting for the first state change.
    follow();
}

QString AppRootController::screenFor(AppState::TerminalStage stage)
{
    using Stage = AppState::TerminalStage;
    switch (stage) {
    case Stage::loading:
        break;
    case Stage::needsActivation:
        return QStringLiteral("activation");
    case Stage::needsLogin:
        return QStringLiteral("login");
    case Stage::ready:
        return QStringLiteral("shell");
    case Stage::managerLogin:
        return QStringLiteral("managerLogin");
    case Stage::managerHub:
        return QStringLiteral("managerHub");
    }
    // Reached for the loading stage and for a value outside the cases above.
    return QStringLiteral("loading");
}

void AppRootController::follow()
{
    const QString screen = screenFor(m_state.stage());
    if (screen != m_screen) {
        m_screen = screen;
        Q_EMIT screenChanged();
    }
    const bool dark = isDarkInUse(m_state.settingsStore().themeMode());
    // m_darkTheme starts as true, so the first call signals only for a light palette.
    if (dark != m_darkTheme) {
        m_darkTheme = dark;
        Q_EMIT darkThemeChanged();
    }
}

void AppRootController::setDialogs(DialogHost *dialogs)
{
    if (m_dialogs == dialogs)
        return;
    m_dialogs = dialogs;
    Q_EMIT dialogsChanged();
}

void AppRootController::setNotices(NoticeQueue *notices)
{
    if (m_notices == notices)
        return;
    m_notices = notices;
    Q_EMIT noticesChanged();
    showWarnings(); // those raised at start, before there was a window
}

void AppRootController::showWarnings()
{
    // Leaves before takeWarnings is called, so warnings without a queue to show them are not lost.
    if (!m_notices)
        return;
    for (const QString &warning : m_state.takeWarnings())
        m_notices->show(warning);
}

void AppRootController::frameShown()
{
    if (m_firstFrameShown)
        return;
    // Set before the check starts, so a further frame cannot start a second one.
    m_firstFrameShown = true;
    checkForAppUpdate(m_updates, m_dialogs); // never fails; nobody waits for it
}
