// The time from a successful cashier sign-in to the register showing its first products, and
// the resident memory of the terminal then, with its real window over the catalog a back office
// sent. bench/register-start runs it twice against the sandbox: "enrol" downloads the catalog
// into the data folder and ends, "measure" starts afresh from that folder, as a terminal does
// every morning.

#include "app_config.h"
#include "screens/interface_context.h"
#include "terminal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Orvane_PosPlugin)

namespace {

constexpr double kBudgetMs = 400;
constexpr double kBudgetMb = 120;

bool showsAProduct(QQuickItem *item)
{
    if (!item || !item->isVisible())
        return false;
    if (item->objectName().startsWith(u"productCard_"))
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), showsAProduct);
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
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

int measure(AppState &state, const AppConfig &config)
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    InterfaceContext::install(state, config);
    QQmlApplicationEngine engine;
    InterfaceContext::loadRoot(engine);
    auto *window = engine.rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    bool framed = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&framed] { framed = true; });
    runUntil([&] { return framed; });

    // From the moment the PIN is accepted, which is when the shell takes over the window.
    QElapsedTimer signedIn;
    QObject::connect(&state, &AppState::changed, [&] {
        if (state.stage() == AppState::TerminalStage::ready && !signedIn.isValid())
            signedIn.start();
    });
    if (!QCoro::waitFor(state.loginWithPin(QStringLiteral("emp_0001"), QStringLiteral("1234")))) {
        std::fprintf(stderr, "the demo cashier could not sign in\n");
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

    std::printf("register showing products after sign-in: %.0f ms (budget %.0f ms)%s\n", ms,
        kBudgetMs, ms <= kBudgetMs ? "" : "  OVER BUDGET");
    std::printf("resident memory on the register: %.0f MB (budget %.0f MB)%s\n", mb, kBudgetMb,
        mb <= kBudgetMb ? "" : "  OVER BUDGET");
    return ms <= kBudgetMs && mb <= kBudgetMb ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("orvane-pos"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args[1] != u"enrol" && args[1] != u"measure")) {
        std::fprintf(stderr, "usage: register_start enrol|measure API_BASE_URL\n");
        return 2;
    }
    const AppConfig config = AppConfig::resolve({.apiBaseUrl = args[2]});

    Terminal terminal({.apiBaseUrl = config.apiBaseUrl, .caFile = config.caFile});
    AppState &state = terminal.state;
    QCoro::waitFor(state.init());

    if (args[1] == u"enrol") {
        QCoro::waitFor(state.activate(QStringLiteral("123456")));
        if (state.stage() != AppState::TerminalStage::needsLogin) {
            std::fprintf(stderr, "enrolment failed: %s\n", qUtf8Printable(state.errorText()));
            return 1;
        }
        return 0;
    }
    return measure(state, config);
}
