/*
 * Shows the state of the local outbox and lets the cashier drain it or requeue failed events. A
 * load reads counts, the newest events and the last delivery time from the database into members,
 * then emits changed(); the text, tone, chip and row getters derive everything from those members
 * when read. The two actions run one at a time through whileBusy, load again when done, and only
 * then show a notice and emit outboxChanged(). A drain started elsewhere refreshes the figures
 * too, through the worker's drained signal.
 */
#include "sync_queue_controller.h"

#include "data/database.h"
#include "data/sync_worker.h"
#include "interface_context.h"
#include "utils/clock.h"
#include "utils/vocabulary.h"

using namespace Qt::StringLiterals;

namespace {

// The limit applies before the filter: choosing a status narrows these newest events and fetches
// no older ones.
constexpr qint64 shownEvents = 50;

// "SYNCED" reads "Synced".
QString capitalised(const QString &word)
{
    // The first character is kept as it is, so the word must already begin with a capital; the
    // rest is lowered.
    return word.left(1) + word.mid(1).toLower();
}

QString plural(qint64 count, const QString &noun)
{
    // Only a count of exactly 1 drops the "s": "0 events", "1 event", "2 events".
    return u"%1 %2%3"_s.arg(count).arg(noun, count == 1 ? QString() : u"s"_s);
}

// The theme colour of an event's status; a status word the screen does not know stays muted.
QString toneOfStatus(const QString &status)
{
    if (status == OutboxStatus::synced)
        return u"good"_s;
    if (status == OutboxStatus::pending)
        return u"attention"_s;
    if (status == OutboxStatus::failed)
        return u"error"_s;
    return u"muted"_s;
}

} // namespace

SyncQueueController::SyncQueueController(QObject *parent)
    : SyncQueueController(InterfaceContext::appState(), parent)
{
}

SyncQueueController::SyncQueueController(AppState &state, QObject *parent)
    : ScreenController(state, parent)
{
    // Every drain, the background ones too, may move the counts and the last handshake.
    connect(&state.syncWorker(), &SyncWorker::drained, this, &SyncQueueController::refresh);
}

QString SyncQueueController::headline() const
{
    // Failures outrank waiting events: with 2 failed and 5 pending this reads "2 events failed".
    // tone() tests in the same order, so the text and its colour agree.
    if (failedCount() >= 1)
        return plural(failedCount(), u"event"_s) + u" failed"_s;
    if (pendingCount() >= 1)
        return plural(pendingCount(), u"event"_s) + u" pending"_s;
    return u"All events synced"_s;
}

QString SyncQueueController::tone() const
{
    if (failedCount() >= 1)
        return toneOfStatus(OutboxStatus::failed);
    if (pendingCount() >= 1)
        return toneOfStatus(OutboxStatus::pending);
    return toneOfStatus(OutboxStatus::synced);
}

QString SyncQueueController::statusIcon() const
{
    return pendingCount() == 0 && failedCount() == 0 ? u"cloud-check"_s : u"cloud-sync"_s;
}

double SyncQueueController::progress() const
{
    const qint64 total = totalCount();
    // An empty outbox counts as full, which also avoids dividing by zero; 3 synced of 4 gives
    // 0.75.
    return total == 0 ? 1.0 : double(syncedCount()) / double(total);
}

QString SyncQueueController::deliveredText() const
{
    return u"%1 of %2 events delivered"_s.arg(syncedCount()).arg(totalCount());
}

QString SyncQueueController::lastHandshakeText() const
{
    // The age is worked out when the property is read, so between changed() signals a displayed "5
    // min ago" does not advance.
    return u"Last handshake "_s + relativeTime(m_lastSync, systemClock());
}

QString SyncQueueController::lastSyncText() const
{
    return m_lastSync ? absoluteTime(*m_lastSync) : u"Never"_s;
}

QString SyncQueueController::retryText() const
{
    return u"Retry %1 failed"_s.arg(failedCount());
}

void SyncQueueController::setFilter(const QString &filter)
{
    const QStringList known{
        allFilter(), OutboxStatus::pending, OutboxStatus::synced, OutboxStatus::failed};
    // An unknown word leaves the current filter in place, and choosing the same one again emits
    // nothing.
    if (filter == m_filter || !known.contains(filter))
        return;
    m_filter = filter;
    Q_EMIT changed();
}

QVariantList SyncQueueController::chips() const
{
    // Labels take their numbers from the status counts, not from the loaded events, so a chip can
    // show more than the list holds.
    QVariantList chips{
        QVariantMap{{u"key"_s, allFilter()}, {u"label"_s, u"All · %1"_s.arg(totalCount())}}};
    for (const QString status :
        {OutboxStatus::pending, OutboxStatus::synced, OutboxStatus::failed}) {
        chips.append(QVariantMap{{u"key"_s, status},
            {u"label"_s, u"%1 · %2"_s.arg(capitalised(status)).arg(m_counts.count(status))}});
    }
    return chips;
}

QVariantList SyncQueueController::rows() const
{
    QVariantList rows;
    for (const OutboxEvent &event : m_events) {
        if (m_filter != allFilter() && event.status != m_filter)
            continue;
        rows.append(QVariantMap{{u"id"_s, event.clientEventId},
            {u"title"_s, readableType(event.type)}, {u"icon"_s, iconForType(event.type)},
            {u"subtitle"_s,
                event.clientEventId.left(8) + u"…  ·  "_s + absoluteTime(event.occurredAt)},
            {u"status"_s, event.status}, {u"tone"_s, toneOfStatus(event.status)}});
    }
    return rows;
}

QString SyncQueueController::emptyText() const
{
    if (m_filter == allFilter())
        return u"No outbox events on this terminal yet."_s;
    return u"No %1 events."_s.arg(m_filter.toLower());
}

void SyncQueueController::start()
{
    refresh();
}

void SyncQueueController::refresh()
{
    launch(load());
}

void SyncQueueController::sync()
{
    launch(syncNow());
}

void SyncQueueController::retryFailed()
{
    launch(retryFailedNow());
}

QCoro::Task<> SyncQueueController::load()
{
    // The screen may be destroyed while a query is awaited. Results therefore stay in locals until
    // the check below, and members change together with no suspension between them, so QML never
    // sees new counts beside old events.
    QPointer self(this);
    AppDatabase &database = state().database();
    OutboxStatusCounts counts = co_await database.outboxCountsByStatus();
    QList<OutboxEvent> events = co_await database.recentOutboxEvents(shownEvents);
    const std::optional<QDateTime> lastSynced = co_await database.lastSuccessfulSyncAt();
    if (!self)
        co_return;
    m_counts = std::move(counts);
    m_events = std::move(events);
    // The back office's latest acceptance in this run, else the newest event it took before.
    m_lastSync = state().syncWorker().lastHandshakeAt();
    // The later of the two times wins, and either one alone is used; with neither, the value stays
    // empty and lastSyncText() reads "Never".
    if (!m_lastSync || (lastSynced && *lastSynced > *m_lastSync))
        m_lastSync = lastSynced;
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> SyncQueueController::syncNow()
{
    // A second tap while an action runs is dropped, not queued.
    if (!busy())
        co_await whileBusy(runSync());
}

QCoro::Task<> SyncQueueController::retryFailedNow()
{
    if (!busy())
        co_await whileBusy(runRetry());
}

QCoro::Task<> SyncQueueController::runSync()
{
    QPointer self(this);
    const SyncDrainResult drained = co_await state().syncWithServer();
    if (!self)
        co_return;
    co_await load();
    // load() returns normally even when the screen has gone, so its return proves nothing and the
    // pointer is tested again.
    if (!self)
        co_return;
    showNotice(syncNotice(drained));
    Q_EMIT outboxChanged();
}

QCoro::Task<> SyncQueueController::runRetry()
{
    QPointer self(this);
    const qint64 requeued = co_await state().syncWorker().retryFailed();
    if (!self)
        co_return;
    co_await load();
    if (!self)
        co_return;
    showNotice(u"Requeued %1 failed event(s) for retry."_s.arg(requeued));
    Q_EMIT outboxChanged();
}

QString SyncQueueController::relativeTime(
    const std::optional<QDateTime> &lastSync, const QDateTime &now)
{
    if (!lastSync)
        return u"no successful sync yet"_s;
    // Whole minutes toward zero, so a time in the future is "just now" too.
    const qint64 minutes = lastSync->secsTo(now) / 60;
    if (minutes < 1)
        return u"just now"_s;
    if (minutes < 60)
        return u"%1 min ago"_s.arg(minutes);
    // Division drops the remainder: 125 minutes read "2 hr ago", and 47 hours read "1 day ago".
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return u"%1 hr ago"_s.arg(hours);
    return plural(hours / 24, u"day"_s) + u" ago"_s;
}

QString SyncQueueController::absoluteTime(const QDateTime &moment)
{
    return moment.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

QString SyncQueueController::readableType(const QString &type)
{
    // Skipping empty parts keeps doubled or trailing underscores from leaving extra spaces in the
    // title.
    QStringList words = type.split(u'_', Qt::SkipEmptyParts);
    for (QString &word : words)
        word = capitalised(word);
    return words.join(u' ');
}

QString SyncQueueController::iconForType(const QString &type)
{
    if (type == EventType::saleCompleted)
        return u"point-of-sale"_s;
    if (type == EventType::saleReturned)
        return u"return"_s;
    if (type == EventType::drawerOpened || type == EventType::drawerClosed)
        return u"savings"_s;
    return u"inbox"_s;
}

QString SyncQueueController::syncNotice(const SyncDrainResult &drained)
{
    // Any delivery decides the notice: 3 synced with 2 still pending reports only the 3. The
    // worker's own message appears only when both counts are zero.
    if (drained.synced >= 1)
        return u"Synced %1 event(s)."_s.arg(drained.synced);
    if (drained.pending >= 1)
        return u"%1 still pending."_s.arg(drained.pending);
    return drained.message.value_or(u"Queue is up to date."_s);
}
