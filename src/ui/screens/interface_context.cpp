/*
 * Keeps a pointer to the application state and a copy of the settings in file-level variables, so
 * that controllers built by QML without arguments can reach them. install() has to run before the
 * first appState() call.
 */
#include "interface_context.h"

#include "renderer_choice.h"

#include <QLocale>

namespace {

AppState *installedState = nullptr;
AppConfig installedConfig;

} // namespace

void InterfaceContext::install(AppState &state, AppConfig config)
{
    installedState = &state;
    installedConfig = std::move(config);
    // The only locale the terminal speaks.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

AppState &InterfaceContext::appState()
{
    if (!installedState)
        qFatal("The interface was loaded before InterfaceContext::install()");
    return *installedState;
}

const AppConfig &InterfaceContext::config()
{
    // Before install() this is a default-constructed AppConfig; unlike appState(), it does not
    // stop the process.
    return installedConfig;
}

void InterfaceContext::loadRoot(QQmlApplicationEngine &engine)
{
    chooseRenderer();
    engine.addImportPath(QStringLiteral("qrc:/")); // where the QML module sits (Qt 6.4)
    engine.load(QUrl(QStringLiteral("qrc:/Orvane/Pos/qml/OrvanePosApp.qml")));
}

AppState *AppStateForeign::create(QQmlEngine *, QJSEngine *)
{
    AppState *state = &InterfaceContext::appState();
    // Otherwise the engine would count the singleton as its own and delete it.
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership); // main() owns it
    return state;
}
