/*
 * Keeps the state of the frame around the cashier's screens and derives its texts when they are
 * read. One general signal covers the header, connection, theme, sidebar and badges, while section
 * and recall changes have signals of their own. The counts come from database coroutines, launched
 * by start(), by the timer, by opening a counted section and by the end of a sync drain; each
 * stores its number and signals only when it differs. A recalled cart waits in m_recall until the
 * register reports that it has taken it.
 */
#include "pos_terminal_shell_controller.h"

#include "data/database.h"
#include "data/session.h"
#include "data/sync_worker.h"
#include "interface_context.h"
#include "register/cart_hold.h"
#include "utils/clock.h"
#include "utils/freed_heap.h"
#include "widgets/theme_brightness.h"

using namespace Qt::StringLiterals;

// QML creates the type without arguments, so the state comes from InterfaceContext here, while the
// other constructor takes it from the caller.
PosTerminalShellController::PosTerminalShellController(QObject *parent)
    : PosTerminalShellController(InterfaceContext::appState(), parent)
{
}

PosTerminalShellController::PosTerminalShellController(AppState &state, QObject *parent)
    : ScreenController(state, parent)
{
    // The header and theme texts are read from the application state on demand, so its change
    // signal is passed on as this object's own.
    connect(&state, &AppState::changed, this, &PosTerminalShellController::changed);
    m_refreshTimer.setInterval(refreshIntervalMs);
    // Each tick also ages the back office's last answer.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        Q_EMIT changed();
        launch(countBoth());
    });
    // A sync that ends, wherever it started, updates the badges at once.
    connect(&state.syncWorker(), &SyncWorker::drained, this,
        &PosTerminalShellController::refreshPendingCount);
    connect(&state.syncWorker(), &SyncWorker::contactChanged, this,
        &PosTerminalShellController::changed);
}

void PosTerminalShellController::start()
{
    // Without a connectivity backend (a bare Linux machine) the badge stays "Online".
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation *info = QNetworkInformation::instance();
        connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                updateOnline(isOnline(reachability));
            });
        // The signal reports only later changes, so the present value has to be read once as well.
        updateOnline(isOnline(info->reachability()));
    }
    launch(countBoth());
    m_refreshTimer.start();
    releaseFreedHeapSoon(); // what the sign-in used
}

QVariantList PosTerminalShellController::sections() const
{
    QVariantList list;
    for (const PosTerminalSectionInfo &info : posTerminalSections()) {
        list.append(QVariantMap{{QStringLiteral("key"), info.key},
            {QStringLiteral("icon"), info.icon}, {QStringLiteral("label"), info.label}});
    }
    return list;
}

QString PosTerminalShellController::menuTooltip() const
{
    return m_sidebarExpanded ? QStringLiteral("Collapse menu") : QStringLiteral("Expand menu");
}

QString PosTerminalShellController::headerText() const
{
    const TerminalSession &session = state().session();
    // An empty name counts as missing, so the store name falls back to the company name and then
    // to "Register".
    const auto named = [](const std::optional<QString> &name) {
        return name && !name->isEmpty() ? name : std::nullopt;
    };
    const QString store
        = named(session.storeName())
              .value_or(named(session.companyName()).value_or(QStringLiteral("Register")));
    const QString cashier = state().cashierName();
    return QStringLiteral("Store: %1  |  Cashier: %2")
        .arg(store, cashier.isEmpty() ? QStringLiteral("Cashier") : cashier);
}

bool PosTerminalShellController::darkTheme() const
{
    return isDarkInUse(state().settingsStore().themeMode());
}

QString PosTerminalShellController::themeTooltip() const
{
    return darkTheme() ? QStringLiteral("Switch to light mode")
                       : QStringLiteral("Switch to dark mode");
}

QVariantMap PosTerminalShellController::badges() const
{
    QVariantMap badges;
    if (m_heldCount > 0)
        badges.insert(sectionInfo(PosTerminalSection::held).key, badgeText(m_heldCount));
    if (m_pendingCount > 0)
        badges.insert(sectionInfo(PosTerminalSection::sync).key, badgeText(m_pendingCount));
    return badges;
}

QString PosTerminalShellController::badgeText(qint64 count)
{
    if (count <= 0)
        return {};
    return count > 9 ? QStringLiteral("9+") : QString::number(count);
}

bool PosTerminalShellController::isOnline(QNetworkInformation::Reachability reachability)
{
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

bool PosTerminalShellController::backOfficeAnswers() const
{
    const SyncWorker &worker = state().syncWorker();
    if (worker.unanswered())
        return false;
    // Before the first drain has ended nothing says otherwise.
    const std::optional<QDateTime> answered = worker.lastAnswerAt();
    // An answer 90 seconds old still counts as fresh and one 91 seconds old does not. An answer
    // stamped later than the clock has a negative age and counts as fresh too.
    return !answered || answered->secsTo(systemClock()) <= answerFreshSecs;
}

QString PosTerminalShellController::connection() const
{
    // The network is judged first: without one, the age of the last answer is not looked at.
    if (!m_online)
        return u"offline"_s;
    return backOfficeAnswers() ? u"online"_s : u"unreachable"_s;
}

QString PosTerminalShellController::connectionText() const
{
    const QString kind = connection();
    if (kind == u"online"_s)
        return u"Online"_s;
    return kind == u"offline"_s ? u"Offline"_s : u"Server unreachable"_s;
}

void PosTerminalShellController::updateOnline(bool online)
{
    // Reachability can move between values that both mean online, such as Local and Online, and
    // the badge then has nothing to redraw.
    if (online == m_online)
        return;
    m_online = online;
    Q_EMIT changed();
}

void PosTerminalShellController::selectSection(const QString &key)
{
    const std::optional<PosTerminalSection> section = sectionFromKey(key);
    // A key that belongs to no section leaves the selection as it is.
    if (!section)
        return;
    if (*section != m_section) {
        m_section = *section;
        Q_EMIT sectionChanged();
        releaseFreedHeapSoon(); // the screen left behind goes once the new one is in
    }
    if (m_section == PosTerminalSection::sync)
        refreshPendingCount();
    else if (m_section == PosTerminalSection::held)
        refreshHeldCount();
}

void PosTerminalShellController::toggleSidebar()
{
    m_sidebarExpanded = !m_sidebarExpanded;
    Q_EMIT changed();
}

void PosTerminalShellController::toggleTheme()
{
    launch(state().toggleThemeMode(), QStringLiteral("Could not save the theme: "));
}

void PosTerminalShellController::signOut()
{
    launch(signOutNow(), u"Could not hold the sale: "_s);
}

QCoro::Task<> PosTerminalShellController::signOutNow()
{
    // The dialog and the hold both suspend, and the shell may be destroyed meanwhile, so self is
    // tested after each of them before a member is used.
    QPointer self(this);
    if (!m_cart.isEmpty()) {
        // Without a dialog host the cashier cannot be asked, so a filled cart ends the sign-out
        // here with nothing changed.
        if (!dialogs())
            co_return;
        const qint64 units = m_cart.units();
        const ConfirmAnswer answer = co_await dialogs()->ask({.title = u"Sign out?"_s,
            .body = u"The cart holds %1 item%2. Hold the sale to recall it later, or discard it?"_s
                        .arg(units)
                        .arg(units == 1 ? QString() : u"s"_s),
            .cancelLabel = u"Cancel"_s,
            .confirmLabel = u"Hold and sign out"_s,
            .alternativeLabel = u"Discard"_s});
        if (!self || answer == ConfirmAnswer::dismissed)
            co_return;
        // If holding throws, the exception leaves this coroutine before logout() is reached, so
        // the cashier stays signed in and the cart keeps its lines.
        if (answer == ConfirmAnswer::confirmed)
            co_await holdCart(state(), &m_cart);
        else
            m_cart.clear();
        if (!self)
            co_return;
    }
    // The shell goes with the sign-out: nothing of it is touched after this.
    state().logout();
}

void PosTerminalShellController::refreshPendingCount()
{
    launch(countPending());
}

void PosTerminalShellController::refreshHeldCount()
{
    launch(countHeld());
}

QCoro::Task<> PosTerminalShellController::countPending()
{
    QPointer self(this);
    qint64 count = 0;
    try {
        count = co_await state().database().pendingOutboxCount();
    } catch (...) {
        co_return; // the badge keeps its count; the next tick asks again
    }
    if (self && count != m_pendingCount) {
        m_pendingCount = count;
        Q_EMIT changed();
    }
}

QCoro::Task<> PosTerminalShellController::countHeld()
{
    QPointer self(this);
    // Held sales are counted for the signed-in cashier. The id is copied, so the running query
    // does not depend on the cashier object.
    const std::optional<QString> cashierId
        = state().cashier() ? std::optional(state().cashier()->id) : std::nullopt;
    qint64 count = 0;
    try {
        count = co_await state().database().heldSalesCount(cashierId);
    } catch (...) {
        co_return; // as for the pending count
    }
    if (self && count != m_heldCount) {
        m_heldCount = count;
        Q_EMIT changed();
    }
}

QCoro::Task<> PosTerminalShellController::countBoth()
{
    // The counts run one after the other, and the shell may go away during the first, so self is
    // tested before the second is called on it.
    QPointer self(this);
    co_await countPending();
    if (self)
        co_await countHeld();
}

QVariant PosTerminalShellController::pendingRecall() const
{
    return m_recall ? QVariant::fromValue(*m_recall) : QVariant();
}

void PosTerminalShellController::recall(const QVariant &snapshot)
{
    // A value of another type, such as an empty QVariant, is ignored.
    if (snapshot.canConvert<HeldCartSnapshot>())
        recall(snapshot.value<HeldCartSnapshot>());
}

void PosTerminalShellController::recall(HeldCartSnapshot snapshot)
{
    m_recall = std::move(snapshot);
    // The snapshot and the section are both in place before the first signal, so a listener that
    // reads either one sees the new state. The section is announced only if another one was shown.
    const bool moved = m_section != PosTerminalSection::sale;
    m_section = PosTerminalSection::sale;
    Q_EMIT pendingRecallChanged();
    if (moved)
        Q_EMIT sectionChanged();
    refreshHeldCount();
}

void PosTerminalShellController::recallConsumed()
{
    // A repeated call finds nothing to clear and sends no signal.
    if (!m_recall)
        return;
    m_recall.reset();
    Q_EMIT pendingRecallChanged();
}
