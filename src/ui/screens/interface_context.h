#pragma once

// What main() hands to the interface: the one AppState, which QML sees as the singleton
// "AppState", and the build settings the root needs.

#include "app_config.h"
#include "app_state.h"

#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QUrl>

class InterfaceContext
{
public:
    // Called by main() before the root is loaded; the state outlives every engine.
    static void install(AppState &state, AppConfig config);
    // The installed state; ends the process with a message when main() forgot to install it.
    static AppState &appState();
    static const AppConfig &config();
    // Loads the root window from the QML module, drawn by the renderer chooseRenderer() picks;
    // the engine has no root object on failure.
    static void loadRoot(QQmlApplicationEngine &engine);
};

// AppState lives in orvane_core, which knows nothing of QML, so it is registered from here.
struct AppStateForeign {
    Q_GADGET
    QML_FOREIGN(AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

public:
    static AppState *create(QQmlEngine *, QJSEngine *);
};
