#pragma once

// The local outbox at a glance: how many events wait, were delivered or failed, when the last
// delivery succeeded and the newest events one by one; drain it at once or put the failed
// events back in the queue.

#include "data/database.h"
#include "screen_controller.h"
#include "utils/vocabulary.h"

#include <QDateTime>
#include <QVariant>

#include <optional>

struct SyncDrainResult;

class SyncQueueController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    // True until the first load has finished.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY changed)
    Q_PROPERTY(int syncedCount READ syncedCount NOTIFY changed)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    // The headline's colour: "good", "attention" or "error", as named in the theme.
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
    // Synced over total, 0 to 1; full when there is nothing at all.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString deliveredText READ deliveredText NOTIFY changed)
    Q_PROPERTY(QString lastHandshakeText READ lastHandshakeText NOTIFY changed)
    Q_PROPERTY(QString lastSyncText READ lastSyncText NOTIFY changed)
    Q_PROPERTY(QString retryText READ retryText NOTIFY changed)
    // "ALL" or an outbox status: "PENDING", "SYNCED" or "FAILED".
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
    // [{key, label}] in the order shown.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // [{id, title, icon, subtitle, status, tone}] newest first, at most the 50 newest events.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    explicit SyncQueueController(QObject *parent = nullptr);
    explicit SyncQueueController(AppState &state, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    // Counts reach QML as its int: a terminal's outbox never nears two billion events.
    int pendingCount() const { return int(m_counts.count(OutboxStatus::pending)); }
    int syncedCount() const { return int(m_counts.count(OutboxStatus::synced)); }
    int failedCount() const { return int(m_counts.count(OutboxStatus::failed)); }
    int totalCount() const { return pendingCount() + syncedCount() + failedCount(); }
    QString headline() const;
    QString tone() const;
    QString statusIcon() const;
    double progress() const;
    QString deliveredText() const;
    QString lastHandshakeText() const;
    QString lastSyncText() const;
    QString retryText() const;
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    QVariantList chips() const;
    QVariantList rows() const;
    QString emptyText() const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void sync();
    Q_INVOKABLE void retryFailed();

    void start() override;
    // Counts, newest events and last delivery; a failure leaves the previous figures.
    QCoro::Task<> load();
    // Resolve when the action has finished, for tests; nothing happens while one is busy.
    QCoro::Task<> syncNow();
    QCoro::Task<> retryFailedNow();

    // How long ago `lastSync` was, against `now`: "just now", "12 min ago", "5 hr ago",
    // "3 days ago", or that there was none.
    static QString relativeTime(const std::optional<QDateTime> &lastSync, const QDateTime &now);
    // The local date and time, "2025-03-07 09:05".
    static QString absoluteTime(const QDateTime &moment);
    // "CASH_DRAWER_OPENED" reads "Cash Drawer Opened".
    static QString readableType(const QString &type);
    static QString iconForType(const QString &type);
    static QString syncNotice(const SyncDrainResult &drained);

    static QString allFilter() { return QStringLiteral("ALL"); }

Q_SIGNALS:
    void changed();
    // A sync or a retry changed the outbox; the shell counts its pending events again.
    void outboxChanged();

private:
    QCoro::Task<> runSync();
    QCoro::Task<> runRetry();

    bool m_loading = true;
    OutboxStatusCounts m_counts;
    QList<OutboxEvent> m_events;
    std::optional<QDateTime> m_lastSync;
    QString m_filter = allFilter();
};
