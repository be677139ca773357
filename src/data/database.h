#pragma once

// The local SQLite database. One background thread owns the writing connection; everything that
// writes, or reads to decide a write, is a closure sent to that thread and awaited here, so the
// interface never blocks on disk and no two statements ever interleave inside a closure. Reads
// that may take long go to a read-only connection on a thread of its own, so that they never
// hold up a sale: the file is in WAL mode, where readers and the writer do not wait for each
// other.

#include "database_recovery.h"
#include "sql_values.h"
#include "tables.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class DatabaseConnection;

// Outbox rows by status: PENDING, SYNCED and FAILED first (zero when absent), then any other
// status word in the order it was first met.
struct OutboxStatusCounts {
    std::vector<std::pair<QString, qint64>> entries;

    qint64 count(const QString &status) const;
    bool operator==(const OutboxStatusCounts &) const = default;
};

// A sale that sold a unit with a serial number.
struct SerialSale {
    Sale sale;
    bool returned = false; // the unit has come back
};

class AppDatabase : public QObject
{
    Q_OBJECT
public:
    // ":memory:" is SQLite's in-memory database, which lasts as long as this object.
    explicit AppDatabase(QString filePath = defaultFilePath(), QObject *parent = nullptr);
    ~AppDatabase() override;

    // "orvane_pos.sqlite" in the user's application data folder.
    static QString defaultFilePath();
    const QString &filePath() const { return m_filePath; }

    // Opens the database now, as the first query would: a file that fails the integrity check is
    // set aside and a new one started with the events it still held. Returns what was done
    // then, once; none for a sound file.
    QCoro::Task<std::optional<DatabaseRecovery>> open();

    // Runs `work(SQLite::Database &)` on the database thread; its return value, or what it
    // throws, comes back to the awaiting coroutine.
    template <typename F>
    auto run(F work) -> QCoro::Task<std::invoke_result_t<F &, SQLite::Database &>>;

    // Like run, on the read-only connection: for reads that may take longer than a frame
    // (searches, counts, reports, history lists). It sees every write whose task has finished
    // before it is sent. An in-memory database has no file to share, so there the writer reads.
    template <typename F>
    auto read(F work) -> QCoro::Task<std::invoke_result_t<F &, SQLite::Database &>>;

    // Like run, inside one transaction that commits when `work` returns and rolls back when it
    // throws. Anything that must be atomic belongs in one such closure.
    template <typename F>
    auto transaction(F work) -> QCoro::Task<std::invoke_result_t<F &, SQLite::Database &>>;

    QCoro::Task<qint64> pendingOutboxCount();
    QCoro::Task<qint64> retryFailedOutbox();
    QCoro::Task<OutboxStatusCounts> outboxCountsByStatus();
    QCoro::Task<std::optional<QDateTime>> lastSuccessfulSyncAt();
    QCoro::Task<QList<OutboxEvent>> recentOutboxEvents(qint64 limit = 50);

    QCoro::Task<std::optional<Sale>> saleById(QString saleId);
    // The ids of local sales that start with `prefix` (a receipt's reference), at most `limit`.
    QCoro::Task<QStringList> saleIdsStartingWith(QString prefix, qint64 limit);
    QCoro::Task<QList<SaleLine>> linesForSale(QString saleId);
    // The newest local sale of the unit with this serial number, if any, and whether that unit
    // has come back since.
    QCoro::Task<std::optional<SerialSale>> latestSaleOfSerial(QString serialNumber);
    QCoro::Task<QList<Sale>> recentSales(qint64 limit);
    QCoro::Task<QList<Sale>> salesForDrawerSession(QString drawerSessionId);
    // What the returns made while that till was open handed back, in the order given.
    QCoro::Task<QList<Refund>> refundsForDrawerSession(QString drawerSessionId);
    // What the returns handed back from `since` on, in the order given.
    QCoro::Task<QList<Refund>> refundsSince(QDateTime since);
    // How often the drawer was opened without a sale while that till was open.
    QCoro::Task<qint64> drawerOpeningsWithoutSaleCount(QString drawerSessionId);

    QCoro::Task<QList<HeldSale>> listHeldSales(std::optional<QString> cashierId = std::nullopt);
    QCoro::Task<qint64> heldSalesCount(std::optional<QString> cashierId = std::nullopt);
    QCoro::Task<std::optional<HeldSale>> heldSaleById(QString heldSaleId);
    QCoro::Task<std::optional<DrawerSession>> activeDrawerSession(QString terminalId);
    // The products a sale's lines name (those still in the catalog), without reading the rest.
    QCoro::Task<QList<Product>> productsOfSale(QString saleId);
    // Every currency, in table order.
    QCoro::Task<QList<Currency>> allCurrencies();

    QCoro::Task<std::optional<Employee>> employeeById(QString employeeId);
    // The staff who sign in at the counter, in table order.
    QCoro::Task<QList<Employee>> cashiers();
    // Supervisors and managers, in table order: the staff whose PIN approves what a cashier may
    // not do alone.
    QCoro::Task<QList<Employee>> approvers();

    // Empties the store's twelve tables in one transaction: all of them or, on a failure, none.
    // The terminal's own records (Tables::kept: PIN locks, the audit trail) stay.
    QCoro::Task<> clearLocalData();

private:
    template <typename F>
    static auto runOn(DatabaseConnection *connection, F work)
        -> QCoro::Task<std::invoke_result_t<F &, SQLite::Database &>>;

    QString m_filePath;
    QThread m_writerThread;
    QThread m_readerThread;
    DatabaseConnection *m_writer; // lives on m_writerThread
    DatabaseConnection *m_reader; // lives on m_readerThread
    // The reader opens the file only once the writer has created and upgraded it.
    bool m_writerOpened = false;
};

// Owns one SQLite connection on its thread and opens it on first use.
class DatabaseConnection : public QObject
{
    Q_OBJECT
public:
    enum class Access { readWrite, readOnly };

    DatabaseConnection(QString filePath, Access access);
    ~DatabaseConnection() override;

    SQLite::Database &database();
    // What the opening did with a damaged file; given out once.
    std::optional<DatabaseRecovery> takeRecovery() { return std::exchange(m_recovery, {}); }
    // A write refused by the disk leaves the log as long as it had grown, holding the room it
    // took; the log is emptied at once, so that room is free again.
    void settleAfter(const std::exception_ptr &failure);

private:
    std::unique_ptr<SQLite::Database> openFile() const;
    // Opens the file for writing: set aside when damaged, in WAL mode, its schema upgraded.
    std::unique_ptr<SQLite::Database> openWriter();

    QString m_filePath;
    Access m_access;
    std::unique_ptr<SQLite::Database> m_database;
    std::optional<DatabaseRecovery> m_recovery;
};

// Copies what the log holds into the file and cuts the log to nothing, where the disk and the
// readers let it; otherwise leaves both as they are.
void emptyLog(SQLite::Database &db);

// Queries for use inside a closure, where a read and the writes that depend on it must not be
// separated by another caller's statements.
std::optional<Sale> saleByIdIn(SQLite::Database &db, const QString &saleId);
QList<SaleLine> linesForSaleIn(SQLite::Database &db, const QString &saleId);
std::optional<DrawerSession> activeDrawerSessionIn(SQLite::Database &db, const QString &terminalId);

// A pending outbox row as SQLite holds it, valid only during the visit.
struct PendingOutboxView {
    qint64 rowId;
    std::string_view clientEventId;
    std::string_view type;
    std::string_view payloadJson;
    qint64 occurredAtSecs;
};

// Where a read of the pending outbox in batches has got to: the last row read. Events go out
// oldest first, and those of the same second in the order they were written.
struct OutboxPosition {
    qint64 occurredAtSecs = std::numeric_limits<qint64>::min();
    qint64 rowId = std::numeric_limits<qint64>::min();
};

// Visits at most `limit` pending events after `after`, in the order they go out, without
// copying each into an OutboxEvent; stops before the first row `visit` declines. The sync
// worker reads the outbox this way, one batch per closure, so a deep outbox neither fills
// memory nor holds the connection while a sale waits to be recorded.
void visitPendingOutboxIn(SQLite::Database &db, OutboxPosition after, qint64 limit,
    const std::function<bool(const PendingOutboxView &)> &visit);

// Marks outbox events inside a closure, preparing each statement once however many events a
// reply acknowledges. A failed event's retry count grows by one.
class OutboxMarks
{
public:
    explicit OutboxMarks(SQLite::Database &db);
    void synced(const QString &clientEventId);
    void failed(const QString &clientEventId);

private:
    SQLite::Statement m_synced;
    SQLite::Statement m_failed;
};

// Reads every row of a prepared select whose columns are the row's columns in table order.
template <typename Row> QList<Row> readRows(SQLite::Statement &st)
{
    QList<Row> rows;
    while (st.executeStep())
        rows.append(Row::fromStatement(st));
    return rows;
}

template <typename Row> std::optional<Row> readFirstRow(SQLite::Statement &st)
{
    if (!st.executeStep())
        return std::nullopt;
    return Row::fromStatement(st);
}

template <typename F>
auto AppDatabase::run(F work) -> QCoro::Task<std::invoke_result_t<F &, SQLite::Database &>>
{
    return runOn(m_writer, std::move(work));
}

template <typename F>
auto AppDatabase::read(F work) -> QCoro::Task<std::invoke_result_t<F &, SQLite::Database &>>
{
    if (m_filePath == QLatin1String(":memory:"))
        co_return co_await run(std::move(work));
    if (!m_writerOpened) {
        co_await run([](SQLite::Database &) {});
        m_writerOpened = true;
    }
    co_return co_await runOn(m_reader, std::move(work));
}

template <typename F>
auto AppDatabase::runOn(DatabaseConnection *connection, F work)
    -> QCoro::Task<std::invoke_result_t<F &, SQLite::Database &>>
{
    using Result = std::invoke_result_t<F &, SQLite::Database &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        connection,
        [connection, promise, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    work(connection->database());
                else
                    promise->addResult(work(connection->database()));
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                connection->settleAfter(failure);
                promise->setException(failure);
            }
            promise->finish();
        },
        Qt::QueuedConnection);
    co_return co_await future;
}

template <typename F>
auto AppDatabase::transaction(F work) -> QCoro::Task<std::invoke_result_t<F &, SQLite::Database &>>
{
    co_return co_await run([work = std::move(work)](SQLite::Database &db) mutable {
        SQLite::Transaction tx(db);
        if constexpr (std::is_void_v<std::invoke_result_t<F &, SQLite::Database &>>) {
            work(db);
            tx.commit();
        } else {
            auto result = work(db);
            tx.commit();
            return result;
        }
    });
}
