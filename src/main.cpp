// Start-up: parse the command line, build the terminal, show the root.

#include "app_config.h"
#include "screens/interface_context.h"
#include "screens/window_placement.h"
#include "terminal.h"
#include "utils/freed_heap.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <optional>

Q_IMPORT_QML_PLUGIN(Orvane_PosPlugin)

namespace {

void describeApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("orvane-pos"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
}

struct CommandLineOptions {
    QCommandLineOption apiBaseUrl{QStringLiteral("api-base-url"),
        QStringLiteral("Back-office API base URL (overrides ORVANE_API_BASE_URL)."),
        QStringLiteral("url")};
    QCommandLineOption downloadsOrigin{QStringLiteral("downloads-origin"),
        QStringLiteral("Origin of the update manifest (overrides ORVANE_DOWNLOADS_ORIGIN)."),
        QStringLiteral("url")};
    QCommandLineOption caFile{QStringLiteral("ca-file"),
        QStringLiteral("Extra certificate authority to trust, for a development back office "
                       "(overrides ORVANE_CA_FILE)."),
        QStringLiteral("pem")};
    QCommandLineOption windowed{QStringLiteral("windowed"),
        QStringLiteral("Maximise the window in the screen's free area instead of filling the "
                       "screen (as the pos.windowed setting does).")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(QStringLiteral("Orvane Rurore point-of-sale terminal"));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOptions({apiBaseUrl, downloadsOrigin, caFile, windowed});
    }
};

struct CommandLine {
    AppConfigOptions config;
    bool windowed = false;
};

// Exits the process for --help, --version and unknown options.
CommandLine parseCommandLine(const QCoreApplication &app)
{
    QCommandLineParser parser;
    const CommandLineOptions options;
    options.addTo(parser);
    parser.process(app);
    return {{parser.value(options.apiBaseUrl), parser.value(options.downloadsOrigin),
                parser.value(options.caFile)},
        parser.isSet(options.windowed)};
}

// The options QGuiApplication takes off the command line for itself, written with one dash.
bool isQtGuiOption(const QString &name)
{
    static const QStringList names{QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"), QStringLiteral("plugin"), QStringLiteral("qmljsdebugger"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("reverse"), QStringLiteral("session"),
        QStringLiteral("display"), QStringLiteral("geometry"), QStringLiteral("style"),
        QStringLiteral("stylesheet")};
    return names.contains(name);
}

// What is wrong with the command line, read before anything needs a display: a console without
// one gets the usage instead of a platform plugin failure.
std::optional<QString> commandLineMistake(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // As Qt reads its own: "-platform" is one option, not eight letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    CommandLineOptions().addTo(parser);
    if (parser.parse(arguments))
        return std::nullopt;
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty() && std::all_of(unknown.begin(), unknown.end(), isQtGuiOption))
        return std::nullopt;
    return parser.errorText();
}

// --help and --version answer without a display, so they work on a bare console too.
bool answersOnConsole(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-?" || arg == "-v"
            || arg == "--version")
            return true;
    }
    return false;
}

// Runs init() to its end before the interface exists; a failure (an unreadable settings file,
// a keychain that refuses) ends the start with its sentence.
QCoro::Task<QString> initialise(AppState &state)
{
    try {
        co_await state.init();
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    describeApplication();
    if (answersOnConsole(argc, argv)) {
        QCoreApplication console(argc, argv);
        parseCommandLine(console);
        return 0;
    }
    if (const std::optional<QString> mistake = commandLineMistake(argc, argv)) {
        QCoreApplication console(argc, argv); // names the program in the usage
        QCommandLineParser usage;
        CommandLineOptions().addTo(usage);
        std::fprintf(
            stderr, "%s\n\n%s", qUtf8Printable(*mistake), qUtf8Printable(usage.helpText()));
        return 2;
    }

    returnLargeBlocksWhenFreed();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvane Rurore POS"));
    const CommandLine commandLine = parseCommandLine(app);
    AppConfig config;
    try {
        config = AppConfig::resolve(commandLine.config);
    } catch (const ConfigError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }

    Terminal terminal({.apiBaseUrl = config.apiBaseUrl, .caFile = config.caFile});
    if (const QString failure = QCoro::waitFor(initialise(terminal.state)); !failure.isEmpty()) {
        std::fprintf(stderr, "The terminal could not start: %s\n", qUtf8Printable(failure));
        return 1;
    }

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    InterfaceContext::install(terminal.state, config);
    QQmlApplicationEngine engine;
    InterfaceContext::loadRoot(engine);
    auto *window = engine.rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    showOnItsScreen(
        *window, commandLine.windowed || terminal.state.settingsStore().settings().windowed);
    return app.exec();
}
