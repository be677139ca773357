#include "sync_worker.h"

#include "data/api_client.h"
#include "data/api_exception.h"
#include "data/database.h"
#include "data/sync_acks.h"
#include "utils/clock.h"
#include "utils/json.h"
#include "utils/storage_failure.h"
#include "utils/time_format.h"

#include <QNetworkInformation>
#include <QPointer>

#include <chrono>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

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

// Only the handshake went unanswered: no sale waits, so none is promised a retry.
QString handshakeUnansweredMessage()
{
    return QStringLiteral("Could not reach server");
}

QString setAsideMessage(qint64 count)
{
    if (count == 1)
        return QStringLiteral("An event could not be read and was set aside — see the sync queue");
    return QStringLiteral("%1 events could not be read and were set aside — see the sync queue")
        .arg(count);
}

// The envelopes of the readable rows, and the ids of the rows whose payload is not a JSON
// object: those can never be sent, so they are set aside instead of blocking every upload.
struct Upload {
    Json events = Json::array();
    std::vector<QString> unreadable;
};

Json memberOrNull(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? Json() : *found;
}

// Runs on the database thread, building each envelope from the row as stored.
Upload readPendingUpload(SQLite::Database &db)
{
    Upload upload;
    visitPendingOutboxIn(db, [&upload](const PendingOutboxView &row) {
        Json payload = Json::parse(row.payloadJson, nullptr, /*allow_exceptions=*/false);
        if (!payload.is_object()) {
            upload.unreadable.push_back(QString::fromUtf8(row.clientEventId));
            return;
        }
        const QDateTime occurredAt = QDateTime::fromSecsSinceEpoch(row.occurredAtSecs, Qt::UTC);
        Json envelope = {{"clientEventId", row.clientEventId}, {"type", row.type},
            {"occurredAt", toStd(isoUtc(occurredAt))},
            {"terminalId", memberOrNull(payload, "terminalId")},
            {"branchId", memberOrNull(payload, "branchId")}};
        envelope["payload"] = std::move(payload);
        upload.events.push_back(std::move(envelope));
    });
    return upload;
}

// What the back office made of a drain's upload.
enum class Contact { notAsked, accepted, refused, unanswered };

struct UploadOutcome {
    SyncDrainResult result;
    Contact contact = Contact::notAsked;
};

// The upload, and whether the back office took it, refused it or never answered.
QCoro::Task<Json> send(ApiClient *client, Json events, Contact *contact)
{
    try {
        Json reply = co_await client->syncOutbox(std::move(events));
        *contact = Contact::accepted;
        co_return reply;
    } catch (const ApiException &) {
        *contact = Contact::refused;
        throw;
    } catch (...) {
        *contact = Contact::unanswered;
        throw;
    }
}

// The pass itself holds no reference to the worker, which may be gone when it resumes.
QCoro::Task<UploadOutcome> uploadPending(AppDatabase *database, ApiClient *client)
{
    qint64 synced = 0;
    qint64 rejected = 0;
    qint64 setAside = 0;
    Contact contact = Contact::notAsked;
    bool handshake = false;
    std::optional<QString> failure;
    try {
        Upload upload = co_await database->run(readPendingUpload);
        if (!upload.unreadable.empty()) {
            co_await database->transaction([ids = upload.unreadable](SQLite::Database &db) {
                OutboxMarks marks(db);
                for (const QString &id : ids)
                    marks.failed(id);
            });
            setAside = static_cast<qint64>(upload.unreadable.size());
        }
        // Nothing to send still goes as an empty upload, the handshake that tells the back office
        // is there (whatever its reply says, nothing was sent to acknowledge), unless rows were
        // just set aside: that is the news of this drain.
        handshake = upload.events.empty();
        if (!handshake || setAside == 0) {
            const Json reply = co_await send(client, std::move(upload.events), &contact);
            if (!handshake) {
                AckMarks acks = readAcks(reply);
                // One commit for the whole reply: a crash before it leaves the rows PENDING, and
                // sending them again only earns DUPLICATE acks.
                if (!acks.marks.empty()) {
                    co_await database->transaction(
                        [marks = std::move(acks.marks)](SQLite::Database &db) {
                            OutboxMarks outbox(db);
                            for (const auto &[id, held] : marks) {
                                if (held)
                                    outbox.synced(id);
                                else
                                    outbox.failed(id);
                            }
                        });
                }
                synced = acks.synced;
                rejected = acks.failed;
                if (acks.malformed)
                    throw JsonShapeError(*acks.malformed);
            }
        }
    } catch (const ApiException &e) {
        failure = e.userMessage();
    } catch (...) {
        // The disk refusing to mark what the back office took is no network trouble.
        failure = storageFailureText(std::current_exception())
                      .value_or(handshake ? handshakeUnansweredMessage() : unreachableMessage());
    }

    const qint64 pending = co_await database->pendingOutboxCount();
    if (failure)
        co_return UploadOutcome{{synced, pending, 0, failure}, contact};
    // A row that cannot be read needs someone to look at it, so it outranks rejected acks.
    std::optional<QString> message;
    if (setAside > 0)
        message = setAsideMessage(setAside);
    else if (rejected > 0)
        message = rejectedMessage();
    co_return UploadOutcome{{synced, pending, rejected + setAside, message}, contact};
}

} // namespace

SyncWorker::SyncWorker(AppDatabase &database, ApiClient &client, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_client(client)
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
    AppDatabase *database = &m_database;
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
        outcome = co_await uploadPending(database, &m_client);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared here rather than by a guard's destructor: the caller resumes as soon as this
    // coroutine returns, and must already see the flag down.
    if (self) {
        m_running = false;
        if (outcome && outcome->contact != Contact::notAsked) {
            const QDateTime now = systemClock();
            m_unanswered = outcome->contact == Contact::unanswered;
            if (!m_unanswered)
                m_lastAnswerAt = now;
            if (outcome->contact == Contact::accepted)
                m_lastHandshakeAt = now;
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
    const qint64 requeued = co_await m_database.retryFailedOutbox();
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
