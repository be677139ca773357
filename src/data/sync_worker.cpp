#include "sync_worker.h"

#include "data/api_client.h"
#include "data/api_exception.h"
#include "data/back_office_failure.h"
#include "data/database.h"
#include "data/outbox_batch.h"
#include "data/sync_acks.h"
#include "utils/clock.h"
#include "utils/failure_text.h"
#include "utils/json.h"
#include "utils/storage_failure.h"

#include <QLoggingCategory>
#include <QNetworkInformation>
#include <QPointer>

#include <chrono>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcSync, "orvane.sync")

constexpr auto drainInterval = 30s;

QString alreadyRunningMessage()
{
    return QStringLiteral("Sync already in progress");
}

QString rejectedMessage()
{
    return QStringLiteral("Some sales could not sync — check API logs");
}

QString unreachableMessage()
{
    return QStringLiteral("Could not reach server — sales will retry automatically");
}

// Only the handshake failed: no sale waits, so none is promised a retry.
QString handshakeUnansweredMessage()
{
    return QStringLiteral("Could not reach server");
}

QString unreadableReplyMessage(bool handshake)
{
    if (handshake)
        return QStringLiteral("The server's reply could not be read");
    return QStringLiteral("The server's reply could not be read — sales will retry automatically");
}

// The failures of the disk itself have their own sentences; any other failure of the database
// still is the terminal's, not the network's.
QString storageMessage(const std::exception_ptr &failure)
{
    return storageFailureText(failure).value_or(QStringLiteral(
        "The terminal's database failed during sync — it will try again automatically"));
}

QString refusalMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.userMessage();
    } catch (...) {
        return failureText(failure);
    }
}

// What the cashier reads of a drain that failed. `handshake`: the failure met the empty upload
// of a drain with nothing to send.
QString failureMessage(const std::exception_ptr &failure, BackOfficeFailure kind, bool handshake)
{
    switch (kind) {
    case BackOfficeFailure::unreachable:
        return handshake ? handshakeUnansweredMessage() : unreachableMessage();
    case BackOfficeFailure::refused:
        return refusalMessage(failure);
    case BackOfficeFailure::malformedReply:
        return unreadableReplyMessage(handshake);
    case BackOfficeFailure::storage:
        return storageMessage(failure);
    case BackOfficeFailure::other:
        break;
    }
    return QStringLiteral("Sync failed: ") + failureText(failure);
}

QString setAsideMessage(qint64 count)
{
    if (count == 1)
        return QStringLiteral("An event could not be read and was set aside — see the sync queue");
    return QStringLiteral("%1 events could not be read and were set aside — see the sync queue")
        .arg(count);
}

// What the back office made of a drain's requests.
struct Contact {
    std::optional<QDateTime> answeredAt; // its latest answer, a refusal or garble included
    std::optional<QDateTime> acceptedAt; // its latest acceptance of an upload
    bool unanswered = false; // the drain's last request had no answer

    bool asked() const { return answeredAt || unanswered; }
};

// What a drain has done so far, over all its batches.
struct Tally {
    qint64 synced = 0;
    qint64 rejected = 0;
    qint64 setAside = 0;
};

struct UploadOutcome {
    SyncDrainResult result;
    Contact contact;
};

// One upload, and whether the back office took it, refused it, answered what could not be read
// or never answered.
QCoro::Task<Json> send(ApiClient *client, Json events, Contact *contact)
{
    try {
        Json reply = co_await client->syncOutbox(std::move(events));
        contact->answeredAt = contact->acceptedAt = systemClock();
        co_return reply;
    } catch (const NetworkError &) {
        contact->unanswered = true;
        throw;
    } catch (...) {
        contact->answeredAt = systemClock();
        throw;
    }
}

QCoro::Task<> setAside(AppDatabase *database, std::vector<QString> ids)
{
    co_await database->transaction([ids = std::move(ids)](SQLite::Database &db) {
        OutboxMarks marks(db);
        for (const QString &id : ids)
            marks.failed(id);
    });
}

// Sends one batch and marks what its reply acknowledges. A malformed ack throws once the acks
// before it are marked.
QCoro::Task<> uploadBatch(
    AppDatabase *database, ApiClient *client, Json events, Contact *contact, Tally *tally)
{
    const Json reply = co_await send(client, std::move(events), contact);
    AckMarks acks = readAcks(reply);
    // One commit for the whole reply: a crash before it leaves the rows PENDING, and sending
    // them again only earns DUPLICATE acks.
    if (!acks.marks.empty()) {
        co_await database->transaction([marks = std::move(acks.marks)](SQLite::Database &db) {
            OutboxMarks outbox(db);
            for (const auto &[id, held] : marks) {
                if (held)
                    outbox.synced(id);
                else
                    outbox.failed(id);
            }
        });
    }
    tally->synced += acks.synced;
    tally->rejected += acks.failed;
    if (acks.malformed)
        throw JsonShapeError(*acks.malformed);
}

// The pass shares the database and the client with the worker, which may be gone when it resumes:
// what it waits on then is still there, and it starts nothing more (the client's session goes
// with the worker's terminal). Batches go out in outbox order, each read in a closure of its own so
// that a sale is never kept waiting for the whole outbox. The first that fails ends the drain and
// leaves it and the rest PENDING for the next one: a back office that failed one upload is unlikely
// to take the next at once, and an unanswered upload has already cost the reply deadline. Rows sent
// but not acknowledged are behind the read position, so they too wait for the next drain.
QCoro::Task<UploadOutcome> uploadPending(std::shared_ptr<AppDatabase> sharedDatabase,
    std::shared_ptr<ApiClient> sharedClient, QPointer<SyncWorker> worker)
{
    AppDatabase *database = sharedDatabase.get();
    ApiClient *client = sharedClient.get();
    Tally tally;
    Contact contact;
    bool handshake = false;
    std::exception_ptr failure;
    try {
        bool uploaded = false;
        OutboxPosition position;
        while (worker) {
            OutboxBatch batch = co_await database->run(
                [position](SQLite::Database &db) { return readOutboxBatch(db, position); });
            if (batch.empty())
                break;
            position = batch.end;
            if (!batch.unreadable.empty()) {
                const auto count = static_cast<qint64>(batch.unreadable.size());
                co_await setAside(database, std::move(batch.unreadable));
                tally.setAside += count;
            }
            if (!batch.events.empty() && worker) {
                uploaded = true;
                co_await uploadBatch(database, client, std::move(batch.events), &contact, &tally);
            }
        }
        // Nothing to send still goes as an empty upload, the handshake that tells the back office
        // is there (whatever its reply says, nothing was sent to acknowledge), unless rows were
        // just set aside: that is the news of this drain.
        handshake = !uploaded && tally.setAside == 0 && worker;
        if (handshake)
            co_await send(client, Json::array(), &contact);
    } catch (...) {
        failure = std::current_exception();
    }

    const qint64 pending = co_await database->pendingOutboxCount();
    if (failure) {
        const BackOfficeFailure kind = backOfficeFailureOf(failure);
        qCWarning(lcSync).noquote()
            << "Sync failed (" + logName(kind) + "):" << failureDetail(failure);
        co_return UploadOutcome{
            {tally.synced, pending, 0, failureMessage(failure, kind, handshake)}, contact};
    }
    // A row that cannot be read needs someone to look at it, so it outranks rejected acks.
    std::optional<QString> message;
    if (tally.setAside > 0)
        message = setAsideMessage(tally.setAside);
    else if (tally.rejected > 0)
        message = rejectedMessage();
    co_return UploadOutcome{
        {tally.synced, pending, tally.rejected + tally.setAside, message}, contact};
}

} // namespace

SyncWorker::SyncWorker(
    std::shared_ptr<AppDatabase> database, std::shared_ptr<ApiClient> client, QObject *parent)
    : QObject(parent)
    , m_database(std::move(database))
    , m_client(std::move(client))
{
}

void SyncWorker::start()
{
    if (m_timer || m_connectivity)
        return;
    // Without a connectivity backend (a bare Linux machine) the timer alone drives the drains.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        m_connectivity
            = connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged,
                this, [this](QNetworkInformation::Reachability reachability) {
                    if (reachability != QNetworkInformation::Reachability::Disconnected)
                        requestDrain();
                });
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(drainInterval);
    connect(m_timer, &QTimer::timeout, this, &SyncWorker::requestDrain);
    m_timer->start();
    requestDrain();
}

void SyncWorker::dispose()
{
    disconnect(m_connectivity);
    m_connectivity = {};
    delete m_timer;
    m_timer = nullptr;
}

QCoro::Task<SyncDrainResult> SyncWorker::drain()
{
    const std::shared_ptr<AppDatabase> database = m_database;
    if (m_running) {
        // What was written since the running drain read the outbox goes right after it.
        m_drainAgain = true;
        co_return SyncDrainResult{
            0, co_await database->pendingOutboxCount(), 0, alreadyRunningMessage()};
    }
    m_running = true;
    QPointer self(this);
    std::optional<UploadOutcome> outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await uploadPending(database, m_client, self);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared here rather than by a guard's destructor: the caller resumes as soon as this
    // coroutine returns, and must already see the flag down.
    if (self) {
        m_running = false;
        if (outcome && outcome->contact.asked()) {
            const Contact &contact = outcome->contact;
            m_unanswered = contact.unanswered;
            if (contact.answeredAt)
                m_lastAnswerAt = contact.answeredAt;
            if (contact.acceptedAt)
                m_lastHandshakeAt = contact.acceptedAt;
            Q_EMIT contactChanged();
        }
        Q_EMIT drained();
        if (std::exchange(m_drainAgain, false))
            requestDrain();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return outcome->result;
}

QCoro::Task<qint64> SyncWorker::retryFailed()
{
    QPointer self(this);
    const std::shared_ptr<AppDatabase> database = m_database;
    const qint64 requeued = co_await database->retryFailedOutbox();
    if (requeued > 0 && self)
        requestDrain();
    co_return requeued;
}

void SyncWorker::requestDrain()
{
    drainDetached();
}

QCoro::Task<> SyncWorker::drainDetached()
{
    try {
        co_await drain();
    } catch (...) {
        // nobody waits for this drain, and the next one reports the same trouble
    }
}
