#pragma once

// Carries the outbox to the back office: the pending events in uploads of bounded size, oldest
// first, each marked synced or failed by its acknowledgement. Drains run on request, every 30
// seconds once started, and whenever connectivity comes back. A drain with nothing to send still
// sends an empty upload, so every drain tells whether the back office answers.

#include <QCoroTask>
#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class AppDatabase;
class ApiClient;

struct SyncDrainResult {
    qint64 synced = 0;
    // PENDING rows when the drain ended.
    qint64 pending = 0;
    qint64 failed = 0;
    std::optional<QString> message = std::nullopt;

    bool operator==(const SyncDrainResult &) const = default;
};

class SyncWorker : public QObject
{
    Q_OBJECT
public:
    // The worker shares the database and the client with the terminal: a drain still waiting on
    // one of them when its owners go keeps it alive until that wait ends, then stops.
    SyncWorker(std::shared_ptr<AppDatabase> database, std::shared_ptr<ApiClient> client,
        QObject *parent = nullptr);

    // Starts the periodic and connectivity-driven drains, and one drain at once; does nothing
    // while they are already started.
    void start();
    // Stops the automatic drains; a drain in flight runs to its end.
    void dispose();

    // One pass over the outbox, batch after batch, until it is empty or an upload fails. Reports
    // failures in its result; only a failure to count the pending rows afterwards reaches the
    // caller. Asked for while another runs, it reports that one as
    // running and follows it at once.
    QCoro::Task<SyncDrainResult> drain();
    // Puts every FAILED event back to PENDING and, when there were any, starts a drain without
    // waiting for it. Returns how many were put back.
    QCoro::Task<qint64> retryFailed();
    // Starts a drain nobody waits for; its outcome, failures included, is dropped.
    void requestDrain();

    bool running() const { return m_running; }

    // When the back office last answered, whatever it said; none before its first answer.
    std::optional<QDateTime> lastAnswerAt() const { return m_lastAnswerAt; }
    // When it last took an upload: the latest successful handshake.
    std::optional<QDateTime> lastHandshakeAt() const { return m_lastHandshakeAt; }
    // The latest drain that asked the back office had no answer (no connection, or none
    // before the reply deadline).
    bool unanswered() const { return m_unanswered; }

Q_SIGNALS:
    // A drain has ended, whatever it achieved: the outbox's counts may have changed.
    void drained();
    // The back office answered a drain, or failed to.
    void contactChanged();

private:
    QCoro::Task<> drainDetached();

    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<ApiClient> m_client;
    QTimer *m_timer = nullptr;
    QMetaObject::Connection m_connectivity;
    bool m_running = false;
    bool m_drainAgain = false; // a drain was asked for while one ran
    std::optional<QDateTime> m_lastAnswerAt;
    std::optional<QDateTime> m_lastHandshakeAt;
    bool m_unanswered = false;
};
