/*
 * Reads the audit trail through two filters, kind and person, and lays the entries out for the
 * page. In both, index 0 means no filter and the choices start at 1, so lookups subtract one.
 * Changing an index leads through refresh to load, which queries entries and names and publishes
 * them together, unless a later load has started meanwhile.
 */
#include "activity_controller.h"

#include "data/audit_trail.h"
#include "interface_context.h"
#include "utils/vocabulary.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// In the order the filter offers them.
const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 11> kKinds{{
    {AuditKind::signIn, QLatin1StringView("Sign-in")},
    {AuditKind::signOut, QLatin1StringView("Sign-out")},
    {AuditKind::pinLockout, QLatin1StringView("PIN pad locked")},
    {AuditKind::returnApproved, QLatin1StringView("Return approved")},
    {AuditKind::varianceApproved, QLatin1StringView("Till variance approved")},
    {AuditKind::receiptReprinted, QLatin1StringView("Receipt reprinted")},
    {AuditKind::settingsChanged, QLatin1StringView("Device settings changed")},
    {AuditKind::drawerOpened, QLatin1StringView("Drawer opened without sale")},
    {AuditKind::terminalReset, QLatin1StringView("Terminal reset")},
    {AuditKind::lowDiskSpace, QLatin1StringView("Low disk space")},
    {AuditKind::databaseSetAside, QLatin1StringView("Damaged database set aside")},
}};

} // namespace

ActivityController::ActivityController(QObject *parent)
    : ActivityController(InterfaceContext::appState(), parent)
{
}

ActivityController::ActivityController(AppState &state, QObject *parent)
    : ScreenController(state, parent)
{
}

QString ActivityController::kindLabel(const QString &kind)
{
    for (const auto &[word, label] : kKinds) {
        if (word == kind)
            return label;
    }
    return kind;
}

QStringList ActivityController::kindLabels() const
{
    QStringList labels{u"All activity"_s};
    for (const auto &entry : kKinds)
        labels.append(entry.second);
    return labels;
}

void ActivityController::setKindIndex(int index)
{
    // The size itself is a valid index because "All activity" takes 0: with 11 kinds, 0 to 11 are
    // accepted and 11 reads kKinds[10].
    if (index == m_kindIndex || index < 0 || index > int(kKinds.size()))
        return;
    m_kindIndex = index;
    refresh();
}

QStringList ActivityController::personLabels() const
{
    return QStringList{u"Everyone"_s} + m_people;
}

void ActivityController::setPersonIndex(int index)
{
    // Keeps the index within m_people once one is subtracted, which load relies on.
    if (index == m_personIndex || index < 0 || index > m_people.size())
        return;
    m_personIndex = index;
    refresh();
}

QVariantList ActivityController::rows() const
{
    QVariantList rows;
    for (const AuditEntry &entry : m_entries) {
        rows.append(QVariantMap{
            {u"when"_s, entry.occurredAt.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)},
            {u"kind"_s, kindLabel(entry.kind)}, {u"actor"_s, entry.actor},
            {u"approver"_s, entry.approver.value_or(QString())}, {u"detail"_s, entry.detail}});
    }
    return rows;
}

QString ActivityController::footnote() const
{
    // Entries may still be empty during a load, so saying that nothing was recorded would be
    // premature.
    if (m_loading)
        return {};
    if (m_entries.isEmpty())
        return u"No activity recorded yet."_s;
    // A full list is taken to mean there may be more, so a trail of exactly 500 matching entries
    // shows this too.
    if (m_entries.size() >= listedEntries)
        return u"The newest %1 entries are listed; choose a kind or a person to see others."_s.arg(
            listedEntries);
    return {};
}

void ActivityController::start()
{
    refresh();
}

void ActivityController::refresh()
{
    launch(load(), u"Could not read the activity: "_s);
}

QCoro::Task<> ActivityController::load()
{
    // The controller may be destroyed while a query is pending, so self is tested after the waits
    // before any member is touched.
    QPointer self(this);
    // Marks this load as the newest. If load 1 is waiting when a new choice starts load 2, load 1
    // resumes with ticket 1 against generation 2 and leaves without publishing, and m_loading
    // stays true for load 2.
    const quint64 ticket = ++m_generation;
    m_loading = true;
    Q_EMIT changed();
    // Fetched before the waits, so the second query does not go through this object.
    AuditTrail &trail = state().auditTrail();
    const AuditFilter filter{.kind
        = m_kindIndex > 0 ? std::optional<QString>(kKinds[m_kindIndex - 1].first) : std::nullopt,
        .person = m_personIndex > 0 ? std::optional(m_people[m_personIndex - 1]) : std::nullopt,
        .limit = listedEntries};
    QList<AuditEntry> entries = co_await trail.entries(filter);
    QStringList people = co_await trail.people();
    if (!self || ticket != m_generation)
        co_return; // a later choice superseded this one
    m_entries = std::move(entries);
    // The chosen person stays chosen while the list of names grows.
    const QString chosen = m_personIndex > 0 ? m_people[m_personIndex - 1] : QString();
    // Replaced only after the chosen name was read, because m_personIndex refers to the old list.
    m_people = std::move(people);
    // A name found at position 2 gives index 3. A missing one gives -1 + 1 = 0, which is
    // "Everyone".
    m_personIndex = chosen.isEmpty() ? 0 : int(m_people.indexOf(chosen)) + 1;
    m_loading = false;
    Q_EMIT changed();
}
