// The time from a successful cashier sign-in to the register showing its first products, and
// the resident memory of the terminal then, with its real window over the catalog a back office
// sent. bench/register-start runs it twice against the sandbox: "enrol" downloads the catalog
// into the data folder, printing what that cost, and ends; "measure" starts afresh from that
// folder, as a terminal does every morning. "measure --type TEXT" then types each text into the
// register's search one character at a time. "day" starts the same way and then runs a
// cashier's day on the window (simulated_day.h), printing the memory it settles at.

#include "app_config.h"
#include "count_spans.h"
#include "resident_memory.h"
#include "screens/interface_context.h"
#include "screens/register/pos_screen_controller.h"
#include "screens/window_placement.h"
#include "simulated_day.h"
#include "terminal.h"
#include "utils/freed_heap.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

Q_IMPORT_QML_PLUGIN(Orvane_PosPlugin)

namespace {

constexpr double kBudgetMs = 300;
constexpr double kBudgetMb = 150;
// A keystroke's first page, and the longest count span it may wait behind: half a 60 Hz frame.
constexpr double kKeystrokeBudgetMs = 8;
// What an enrolment may add to the terminal's memory beside the reply it holds.
constexpr double kEnrolmentOverheadMb = 64;
// What a day of sales may add to the register's memory from the 100th sale to the last.
constexpr double kDayGrowthBudgetMb = 10;

constexpr char kUsage[] = R"(usage: register_start enrol BASE_URL [--code CODE]
       register_start measure BASE_URL [--employee ID] [--pin PIN] [--type TEXT]...
       register_start day BASE_URL [--employee ID] [--pin PIN]

  enrol     activates against the back office whose API is at BASE_URL and downloads its
            catalog into this user's data folder; prints the time and the peak memory it added
  measure   starts from that data folder, signs a cashier in and times the register showing
            its first products; prints that and the memory on the register; then types each
            TEXT into the search one character at a time and prints the 95th percentile of the
            time to each first page, and the longest span of the counts of matches
  day       starts and signs in as measure does, then runs a cashier's day on the window: 1,000
            sales, 50 returns, holds, the other sections, an X-Report and a Z-Report; prints
            the memory on the register after the 100th and the last sale and the growth between

  --code CODE      activation code (default 123456, the sandbox's)
  --employee ID    cashier who signs in (default emp_0001, the sandbox's demo cashier)
  --pin PIN        that cashier's PIN (default 1234)
  --type TEXT      a text to type into the register's search (repeatable)
  --help           shows this text
)";

struct Arguments {
    QString command;
    QString baseUrl;
    QString code;
    QString employee;
    QString pin;
    QStringList texts;
};

bool showsAProduct(QQuickItem *item)
{
    if (!item || !item->isVisible())
        return false;
    if (item->objectName().startsWith(u"productCard_"))
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), showsAProduct);
}

void printFigure(
    const char *what, double value, const char *unit, double budget, bool within, int decimals = 0)
{
    std::printf("%s: %.*f %s (budget %.0f %s)%s\n", what, decimals, value, unit, budget, unit,
        within ? "" : "  OVER BUDGET");
}

// Runs the event loop until the condition holds or a minute passes.
bool runUntil(const std::function<bool()> &condition)
{
    QElapsedTimer limit;
    limit.start();
    while (!condition()) {
        if (limit.hasExpired(60000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int enrol(Terminal &terminal, const QString &code)
{
    AppState &state = terminal.state;
    resetPeakMemory();
    const double before = residentMegabytes();
    QElapsedTimer took;
    took.start();
    QCoro::waitFor(state.activate(code));
    const double seconds = double(took.nsecsElapsed()) / 1e9;
    const double added = statusMegabytes("VmHWM") - before;
    if (state.stage() != AppState::TerminalStage::needsLogin) {
        std::fprintf(stderr, "enrolment failed: %s\n", qUtf8Printable(state.errorText()));
        return 1;
    }
    // Asked again once the figures are taken: the reply's size is part of the budget.
    const double replyMb
        = double(QCoro::waitFor(terminal.api.bootstrap()).view().size()) / (1 << 20);
    const double budgetMb = kEnrolmentOverheadMb + replyMb;
    std::printf("enrolment (download + hydrate): %.1f s\n", seconds);
    std::printf("peak memory added while enrolling: %.0f MB (budget %.0f MB + %.0f MB reply = "
                "%.0f MB)%s\n",
        added, kEnrolmentOverheadMb, replyMb, budgetMb, added <= budgetMb ? "" : "  OVER BUDGET");
    return added <= budgetMb ? 0 : 1;
}

// The register's screen controller, once the register is shown.
PosScreenController *registerScreen(QQuickItem *item)
{
    if (!item)
        return nullptr;
    if (item->objectName() == u"posScreen")
        return item->findChild<PosScreenController *>();
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (PosScreenController *found = registerScreen(child))
            return found;
    }
    return nullptr;
}

// Each text typed one character at a time, each character handed to the register as the search
// field hands it: the time from the key to the first page of its products, and then, on the
// same database thread, the longest span of counting each text typed.
int typeSearches(PosScreenController &screen, AppDatabase &database, const QStringList &texts)
{
    std::vector<double> pages;
    double longestSpan = 0;
    for (const QString &text : texts) {
        // Each text starts from an empty field, as after the cashier clears it.
        screen.setSearchText({});
        runUntil([&] { return screen.products()->current() && screen.products()->idle(); });
        for (qsizetype length = 1; length <= text.size(); ++length) {
            const QString typed = text.left(length);
            QElapsedTimer took;
            took.start();
            screen.setSearchText(typed);
            if (!runUntil([&] { return screen.products()->current(); })) {
                std::fprintf(stderr, "no page came for \"%s\"\n", qUtf8Printable(typed));
                return 1;
            }
            pages.push_back(double(took.nsecsElapsed()) / 1e6);
        }
        runUntil([&] { return screen.products()->idle(); });
        for (qsizetype length = 1; length <= text.size(); ++length) {
            longestSpan = std::max(longestSpan,
                QCoro::waitFor(database.run([typed = text.left(length)](SQLite::Database &db) {
                    return longestCountSpanMs(db, typed);
                })));
        }
    }
    std::sort(pages.begin(), pages.end());
    const double p95 = pages[pages.size() * 95 / 100];
    std::printf("search keystrokes typed: %zu\n", pages.size());
    printFigure("first page after a keystroke, p95", p95, "ms", kKeystrokeBudgetMs,
        p95 <= kKeystrokeBudgetMs, 1);
    printFigure("longest count span", longestSpan, "ms", kKeystrokeBudgetMs,
        longestSpan <= kKeystrokeBudgetMs, 1);
    return p95 <= kKeystrokeBudgetMs && longestSpan <= kKeystrokeBudgetMs ? 0 : 1;
}

int runDay(QQuickWindow &window, Terminal &terminal)
{
    const std::optional<DayMemory> day = simulateDay(window, terminal);
    if (!day)
        return 1;
    const double growth = day->afterLastSaleMb - day->afterSale100Mb;
    std::printf("resident memory after sale 100: %.0f MB\n", day->afterSale100Mb);
    std::printf("resident memory after sale 1000: %.0f MB\n", day->afterLastSaleMb);
    printFigure("growth from sale 100 to sale 1000", growth, "MB", kDayGrowthBudgetMb,
        growth <= kDayGrowthBudgetMb, 1);
    return growth <= kDayGrowthBudgetMb ? 0 : 1;
}

int measure(Terminal &terminal, const AppConfig &config, const Arguments &arguments)
{
    AppState &state = terminal.state;
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    InterfaceContext::install(state, config);
    QQmlApplicationEngine engine;
    InterfaceContext::loadRoot(engine);
    auto *window = engine.rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    showOnItsScreen(*window, state.settingsStore().settings().windowed);
    bool framed = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&framed] { framed = true; });
    runUntil([&] { return framed; });

    // From the moment the PIN is accepted, which is when the shell takes over the window.
    QElapsedTimer signedIn;
    QObject::connect(&state, &AppState::changed, [&] {
        if (state.stage() == AppState::TerminalStage::ready && !signedIn.isValid())
            signedIn.start();
    });
    if (!QCoro::waitFor(state.loginWithPin(arguments.employee, arguments.pin))) {
        std::fprintf(stderr, "%s could not sign in\n", qUtf8Printable(arguments.employee));
        return 1;
    }
    if (!runUntil([&] { return showsAProduct(window->contentItem()); })) {
        std::fprintf(stderr, "the register showed no product\n");
        return 1;
    }
    framed = false;
    runUntil([&] { return framed; });
    const double ms = double(signedIn.nsecsElapsed()) / 1e6;

    // Idle on the register: what is left once the load's temporaries are gone.
    QElapsedTimer idle;
    idle.start();
    runUntil([&] { return idle.hasExpired(1000); });
    const double mb = residentMegabytes();

    printFigure("register showing products after sign-in", ms, "ms", kBudgetMs, ms <= kBudgetMs);
    printFigure("resident memory on the register", mb, "MB", kBudgetMb, mb <= kBudgetMb);
    int status = ms <= kBudgetMs && mb <= kBudgetMb ? 0 : 1;
    if (!arguments.texts.isEmpty()) {
        PosScreenController *screen = registerScreen(window->contentItem());
        if (!screen) {
            std::fprintf(stderr, "the register's search was not found\n");
            return 1;
        }
        status = std::max(status, typeSearches(*screen, terminal.database, arguments.texts));
    }
    if (arguments.command == u"day")
        status = std::max(status, runDay(*window, terminal));
    return status;
}

// None, after printing why and the usage, when the command line asks for nothing this program
// does; "help" as the command for --help.
std::optional<Arguments> parseArguments(const QStringList &argv)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption code(QStringLiteral("code"), {}, QStringLiteral("CODE"));
    const QCommandLineOption employee(QStringLiteral("employee"), {}, QStringLiteral("ID"));
    const QCommandLineOption pin(QStringLiteral("pin"), {}, QStringLiteral("PIN"));
    const QCommandLineOption type(QStringLiteral("type"), {}, QStringLiteral("TEXT"));
    parser.addOptions({help, code, employee, pin, type});
    const bool parsed = parser.parse(argv);
    if (parsed && parser.isSet(help))
        return Arguments{.command = QStringLiteral("help")};
    const QStringList positional = parser.positionalArguments();
    const QString command = positional.value(0);
    const bool fits = parsed && positional.size() == 2
        && ((command == u"enrol" && !parser.isSet(employee) && !parser.isSet(pin)
                && !parser.isSet(type))
            || (command == u"measure" && !parser.isSet(code))
            || (command == u"day" && !parser.isSet(code) && !parser.isSet(type)));
    if (!fits) {
        if (!parser.errorText().isEmpty())
            std::fprintf(stderr, "%s\n", qUtf8Printable(parser.errorText()));
        std::fprintf(stderr, "%s", kUsage);
        return std::nullopt;
    }
    return Arguments{.command = command,
        .baseUrl = positional[1],
        .code = parser.isSet(code) ? parser.value(code) : QStringLiteral("123456"),
        .employee = parser.isSet(employee) ? parser.value(employee) : QStringLiteral("emp_0001"),
        .pin = parser.isSet(pin) ? parser.value(pin) : QStringLiteral("1234"),
        .texts = parser.values(type)};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("orvane-pos"));
    returnLargeBlocksWhenFreed();
    QGuiApplication app(argc, argv);
    const std::optional<Arguments> arguments = parseArguments(app.arguments());
    if (!arguments)
        return 2;
    if (arguments->command == u"help") {
        std::printf("%s", kUsage);
        return 0;
    }
    AppConfig config;
    try {
        config = AppConfig::resolve({.apiBaseUrl = arguments->baseUrl});
    } catch (const ConfigError &e) {
        std::fprintf(stderr, "%s\n%s", e.what(), kUsage);
        return 2;
    }

    Terminal terminal({.apiBaseUrl = config.apiBaseUrl, .caFile = config.caFile});
    QCoro::waitFor(terminal.state.init());
    if (arguments->command == u"enrol")
        return enrol(terminal, arguments->code);
    return measure(terminal, config, *arguments);
}
