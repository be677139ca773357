/*
 * Opens the terminal's SQLite file and reads and updates what it holds, from outbox events and
 * sales to drawers, refunds and staff. AppDatabase keeps two connections, one read-write and one
 * read-only, each living on its own thread. Its coroutines pass a callback to run, read or
 * transaction and await the result. The functions ending in "In" take an already open database
 * instead, so that one callback can combine several of them. A connection opens its file at first
 * use, and for the writer that also means the damage check, the write-ahead log, the schema
 * upgrade and the return of rescued outbox events, in that order.
 */
#include "database.h"

#include "schema.h"
#include "utils/storage_failure.h"
#include "utils/vocabulary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sqlite3.h>

#include <algorithm>

namespace {

// Only fixed text belongs in `clauses`: it is joined to the SQL as it stands, so values go in as
// placeholders and are bound afterwards.
std::string selectFrom(const TableDef &table, const std::string &clauses)
{
    return table.selectAllSql() + " " + clauses;
}

qint64 outboxCountWithStatus(SQLite::Database &db, const QString &status)
{
    // COUNT(*) without GROUP BY yields exactly one row, even when nothing matches, so the step
    // below needs no check and the answer is then 0.
    SQLite::Statement st(db, "SELECT COUNT(*) FROM outbox_events WHERE status = ?");
    sqlvalue::bind(st, 1, status);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

} // namespace

// A status with no entry counts as 0, so callers need not know which words the outbox held.
qint64 OutboxStatusCounts::count(const QString &status) const
{
    for (const auto &[word, n] : entries) {
        if (word == status)
            return n;
    }
    return 0;
}

// Nothing is opened here. The file waits for the first call of database(), which lets the object
// be moved to its thread before SQLite is touched.
DatabaseConnection::DatabaseConnection(QString filePath, Access access)
    : m_filePath(std::move(filePath))
    , m_access(access)
{
}

DatabaseConnection::~DatabaseConnection() = default;

namespace {

// The file holds the staff's PIN hashes and every sale: only the terminal's own user may read
// it, its folder included. SQLite gives its journal and WAL files the database file's mode, and
// an install made before this is tightened at the next start.
void keepPrivate(const QString &filePath)
{
    // A folder needs the execute bit to be entered; without it the owner could not reach the files
    // inside.
    QFile::setPermissions(QFileInfo(filePath).absolutePath(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The empty suffix is the database file itself, the others are the files SQLite keeps beside
    // it. Those that do not exist at the moment are passed over, which is why openWriter calls
    // this a second time.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString path = filePath + QLatin1String(suffix);
        if (QFile::exists(path))
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

} // namespace

std::unique_ptr<SQLite::Database> DatabaseConnection::openFile() const
{
    return std::make_unique<SQLite::Database>(
        m_filePath.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

// Opens on the first call and hands out the same connection afterwards. If openWriter throws,
// m_database stays empty and the next call tries the whole opening again.
SQLite::Database &DatabaseConnection::database()
{
    if (!m_database) {
        if (m_access == Access::readWrite) {
            m_database = openWriter();
        } else {
            // A read-only open never creates the file, so the writer must have made it before the
            // first read on a new terminal.
            m_database = std::make_unique<SQLite::Database>(
                m_filePath.toStdString(), SQLite::OPEN_READONLY);
            // A reader waits out the moment a writer holds the WAL index, as while it recovers
            // the log a crash left.
            m_database->setBusyTimeout(5000);
        }
    }
    return *m_database;
}

// The order of the steps matters: folder, damage check, log mode, schema, then the rescued events.
// Each step relies on the ones before it.
std::unique_ptr<SQLite::Database> DatabaseConnection::openWriter()
{
    // SQLite's in-memory database has no file, so no folder to create or keep private.
    const bool onDisk = m_filePath != QLatin1String(":memory:");
    if (onDisk) {
        // SQLite creates a missing database file but not the folders above it.
        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        keepPrivate(m_filePath);
    }
    auto db = openFile();
    // Checked before anything is written to it: the schema upgrade writes.
    if (onDisk && isDamaged(*db)) {
        // The connection is closed before the damaged file is set aside; left open, it would go on
        // holding that file.
        db.reset();
        // Kept in the member after this function ends, so that AppDatabase::open can collect it
        // through takeRecovery.
        m_recovery = setAsideDamaged(m_filePath);
        db = openFile();
    }
    if (onDisk) {
        useWriteAheadLog(*db);
        // The first call reached only files that were already there. A database file created by
        // the open above, and the log files beside it, get their mode here.
        keepPrivate(m_filePath);
    }
    // The upgrade runs before the rescued events are put back, because on a new file their table
    // does not exist until then.
    migrateSchema(*db);
    if (m_recovery)
        restorePendingEvents(*db, m_recovery->pendingEvents);
    return db;
}

// Empties the log after a storage failure, so that the room taken by refused writes is given back.
// It acts only on a writer that is already open, and only when sqlite3_get_autocommit reports that
// no transaction is running, since SQLite refuses a checkpoint inside one.
void DatabaseConnection::settleAfter(const std::exception_ptr &failure)
{
    if (m_access == Access::readWrite && m_database && storageProblemOf(failure)
        && m_database->getHandle() && sqlite3_get_autocommit(m_database->getHandle()))
        emptyLog(*m_database);
}

void emptyLog(SQLite::Database &db)
{
    try {
        // TRUNCATE copies the log's pages into the database file and then cuts the log to zero
        // bytes; the other modes leave the log file at its size.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const SQLite::Exception &) {
        // still refused: the log is emptied at a later try, or folded in at the next checkpoint
    }
}

QCoro::Task<std::optional<DatabaseRecovery>> AppDatabase::open()
{
    DatabaseConnection *connection = m_writer;
    // The callback ignores its database argument, but being handed one means the file has been
    // opened by then, so any recovery is already recorded when takeRecovery asks for it.
    co_return co_await run([connection](SQLite::Database &) { return connection->takeRecovery(); });
}

AppDatabase::AppDatabase(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_writer(new DatabaseConnection(filePath, DatabaseConnection::Access::readWrite))
    , m_reader(new DatabaseConnection(filePath, DatabaseConnection::Access::readOnly))
{
    m_writerThread.setObjectName(QStringLiteral("database"));
    m_readerThread.setObjectName(QStringLiteral("database reads"));
    // Qt cannot move an object that has a parent to another thread, so both connections are made
    // without one and the destructor deletes them by hand.
    m_writer->moveToThread(&m_writerThread);
    m_reader->moveToThread(&m_readerThread);
    m_writerThread.start();
    m_readerThread.start();
}

AppDatabase::~AppDatabase()
{
    // quit only asks the event loop to end; wait blocks until the thread has really finished, and
    // the deletes below depend on that.
    for (QThread *thread : {&m_readerThread, &m_writerThread}) {
        thread->quit();
        thread->wait();
    }
    // The threads have stopped, so nothing else can touch the connections. The reader closes
    // first: the last connection to close folds the log into the file, and only the writer may.
    delete m_reader;
    delete m_writer;
}

QString AppDatabase::defaultFilePath()
{
    // Qt builds this folder from the application's and organization's names, so they must be set
    // before this is called.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/orvane_pos.sqlite");
}

QCoro::Task<qint64> AppDatabase::pendingOutboxCount()
{
    co_return co_await run(
        [](SQLite::Database &db) { return outboxCountWithStatus(db, OutboxStatus::pending); });
}

// Hands over pending events oldest first, starting just past `after`, until `limit` rows are read
// or `visit` returns false. The pair is compared as a whole: after (100, 7), the rows (100, 8) and
// (101, 3) follow, while (100, 7) and (99, 20) do not. Events sharing a second are therefore
// neither repeated nor skipped between batches.
void visitPendingOutboxIn(SQLite::Database &db, OutboxPosition after, qint64 limit,
    const std::function<bool(const PendingOutboxView &)> &visit)
{
    SQLite::Statement st(db,
        "SELECT rowid, client_event_id, type, payload_json, occurred_at FROM outbox_events "
        "WHERE status = ? AND (occurred_at, rowid) > (?, ?) ORDER BY occurred_at, rowid LIMIT ?");
    sqlvalue::bind(st, 1, OutboxStatus::pending);
    // qint64 and std::int64_t can be distinct types of the same width; the cast settles which
    // overload of bind is meant.
    st.bind(2, std::int64_t(after.occurredAtSecs));
    st.bind(3, std::int64_t(after.rowId));
    st.bind(4, std::int64_t(limit));
    // The views point into SQLite's memory for the current row, which the next step reuses. A
    // visitor that needs the text for longer must copy it.
    const auto text = [&st](int index) {
        const SQLite::Column column = st.getColumn(index);
        const char *start = column.getText(); // before getBytes, as SQLite asks
        return std::string_view(start, static_cast<std::size_t>(column.getBytes()));
    };
    while (st.executeStep()) {
        if (!visit({st.getColumn(0).getInt64(), text(1), text(2), text(3),
                st.getColumn(4).getInt64()}))
            return;
    }
}

// Both statements are prepared once and reused for each mark, which spares parsing the SQL again
// for every event of a batch.
OutboxMarks::OutboxMarks(SQLite::Database &db)
    : m_synced(db, "UPDATE outbox_events SET status = ? WHERE client_event_id = ?")
    , m_failed(db,
          "UPDATE outbox_events SET status = ?, retry_count = retry_count + 1 "
          "WHERE client_event_id = ?")
{
    // The statuses stay bound while each mark rebinds only the event's id.
    sqlvalue::bind(m_synced, 1, OutboxStatus::synced);
    sqlvalue::bind(m_failed, 1, OutboxStatus::failed);
}

void OutboxMarks::synced(const QString &clientEventId)
{
    // SQLite refuses a new binding on a statement that has been stepped and not reset. A reset
    // keeps the bindings, so the status at index 1 survives.
    m_synced.reset();
    sqlvalue::bind(m_synced, 2, clientEventId);
    m_synced.exec();
}

// The retry count is raised inside the UPDATE itself, so the old value need not be read first. An
// id that matches no event changes nothing.
void OutboxMarks::failed(const QString &clientEventId)
{
    m_failed.reset();
    sqlvalue::bind(m_failed, 2, clientEventId);
    m_failed.exec();
}

QCoro::Task<qint64> AppDatabase::retryFailedOutbox()
{
    co_return co_await run([](SQLite::Database &db) -> qint64 {
        // Counted before the update, since afterwards no row has the failed status any more. With
        // three failed events this returns 3; their retry_count stays as it was.
        const qint64 failed = outboxCountWithStatus(db, OutboxStatus::failed);
        if (failed > 0) {
            SQLite::Statement requeue(db, "UPDATE outbox_events SET status = ? WHERE status = ?");
            sqlvalue::bind(requeue, 1, OutboxStatus::pending);
            sqlvalue::bind(requeue, 2, OutboxStatus::failed);
            requeue.exec();
        }
        return failed;
    });
}

QCoro::Task<OutboxStatusCounts> AppDatabase::outboxCountsByStatus()
{
    co_return co_await read([](SQLite::Database &db) {
        // The three known statuses start at zero so that they appear even without rows. A status
        // outside them gets its own entry at the end: two pending rows and one unknown word give
        // pending 2, synced 0, failed 0 and that word 1.
        OutboxStatusCounts counts{
            {{OutboxStatus::pending, 0}, {OutboxStatus::synced, 0}, {OutboxStatus::failed, 0}}};
        SQLite::Statement st(db, "SELECT status FROM outbox_events");
        while (st.executeStep()) {
            const QString status = sqlvalue::read<QString>(st.getColumn(0));
            auto it = std::find_if(counts.entries.begin(), counts.entries.end(),
                [&](const auto &entry) { return entry.first == status; });
            if (it == counts.entries.end())
                counts.entries.emplace_back(status, 1);
            else
                ++it->second;
        }
        return counts;
    });
}

// The time is the occurred_at of the newest synced event, that is when the event happened, and
// there is none while nothing has been synced.
QCoro::Task<std::optional<QDateTime>> AppDatabase::lastSuccessfulSyncAt()
{
    co_return co_await read([](SQLite::Database &db) {
        SQLite::Statement st(db,
            "SELECT occurred_at FROM outbox_events WHERE status = ? "
            "ORDER BY occurred_at DESC LIMIT 1");
        sqlvalue::bind(st, 1, OutboxStatus::synced);
        return st.executeStep() ? std::optional(sqlvalue::read<QDateTime>(st.getColumn(0)))
                                : std::nullopt;
    });
}

// Events of every status are included, newest first. To SQLite a negative limit means no limit,
// here and in the other queries that take one.
QCoro::Task<QList<OutboxEvent>> AppDatabase::recentOutboxEvents(qint64 limit)
{
    co_return co_await read([limit](SQLite::Database &db) {
        SQLite::Statement st(
            db, selectFrom(Tables::outboxEvents, "ORDER BY occurred_at DESC LIMIT ?"));
        sqlvalue::bind(st, 1, limit);
        return readRows<OutboxEvent>(st);
    });
}

std::optional<Sale> saleByIdIn(SQLite::Database &db, const QString &saleId)
{
    SQLite::Statement st(db, selectFrom(Tables::sales, "WHERE id = ?"));
    sqlvalue::bind(st, 1, saleId);
    return readFirstRow<Sale>(st);
}

QList<SaleLine> linesForSaleIn(SQLite::Database &db, const QString &saleId)
{
    SQLite::Statement st(db, selectFrom(Tables::saleLines, "WHERE sale_id = ?"));
    sqlvalue::bind(st, 1, saleId);
    return readRows<SaleLine>(st);
}

std::optional<DrawerSession> activeDrawerSessionIn(SQLite::Database &db, const QString &terminalId)
{
    // Should a terminal have several open sessions, the one opened last is taken.
    SQLite::Statement st(db,
        selectFrom(Tables::drawerSessions,
            "WHERE terminal_id = ? AND status = ? "
            "ORDER BY opened_at DESC LIMIT 1"));
    sqlvalue::bind(st, 1, terminalId);
    sqlvalue::bind(st, 2, DrawerStatus::open);
    return readFirstRow<DrawerSession>(st);
}

QCoro::Task<QStringList> AppDatabase::saleIdsStartingWith(QString prefix, qint64 limit)
{
    co_return co_await read([prefix, limit](SQLite::Database &db) {
        // A comparison of the leading characters, so that "%" or "_" typed in a reference match
        // only themselves.
        SQLite::Statement st(
            db, "SELECT id FROM sales WHERE substr(id, 1, length(?1)) = ?1 ORDER BY id LIMIT ?2");
        // ?1 stands twice in the SQL but is one parameter, so a single binding serves both the
        // length and the comparison.
        sqlvalue::bind(st, 1, prefix);
        st.bind(2, std::int64_t(limit));
        QStringList ids;
        while (st.executeStep())
            ids.append(QString::fromStdString(st.getColumn(0).getString()));
        return ids;
    });
}

QCoro::Task<std::optional<Sale>> AppDatabase::saleById(QString saleId)
{
    // This is a plain function that returns run's task, not a coroutine, so `saleId` is gone once
    // it returns. The callback therefore carries its own copy; linesForSale and
    // activeDrawerSession do the same.
    return run([id = saleId](SQLite::Database &db) { return saleByIdIn(db, id); });
}

QCoro::Task<QList<SaleLine>> AppDatabase::linesForSale(QString saleId)
{
    return run([id = saleId](SQLite::Database &db) { return linesForSaleIn(db, id); });
}

QCoro::Task<std::optional<SerialSale>> AppDatabase::latestSaleOfSerial(QString serialNumber)
{
    co_return co_await run([serialNumber](SQLite::Database &db) -> std::optional<SerialSale> {
        // One serial number can stand on several sale lines, as when an item is returned and sold
        // again. The latest completed sale wins, and rowid decides between equal times. A line of
        // quantity 1 counts as returned once its returned_quantity reaches 1.
        SQLite::Statement st(db,
            "SELECT l.sale_id, l.returned_quantity >= l.quantity FROM sale_lines l "
            "JOIN sales s ON s.id = l.sale_id WHERE l.serial_number = ? "
            "ORDER BY s.completed_at DESC, s.rowid DESC LIMIT 1");
        sqlvalue::bind(st, 1, serialNumber);
        if (!st.executeStep())
            return std::nullopt;
        const QString saleId = QString::fromStdString(st.getColumn(0).getString());
        const bool returned = st.getColumn(1).getInt() != 0;
        // The join above found this sale in the same database, so the lookup has a row to give and
        // can be dereferenced.
        return SerialSale{.sale = *saleByIdIn(db, saleId), .returned = returned};
    });
}

QCoro::Task<QList<Sale>> AppDatabase::recentSales(qint64 limit)
{
    co_return co_await read([limit](SQLite::Database &db) {
        SQLite::Statement st(
            db, selectFrom(Tables::sales, "ORDER BY completed_at DESC, rowid DESC LIMIT ?"));
        sqlvalue::bind(st, 1, limit);
        return readRows<Sale>(st);
    });
}

QCoro::Task<QList<Sale>> AppDatabase::salesForDrawerSession(QString drawerSessionId)
{
    co_return co_await read([id = drawerSessionId](SQLite::Database &db) {
        SQLite::Statement st(db, selectFrom(Tables::sales, "WHERE drawer_session_id = ?"));
        sqlvalue::bind(st, 1, id);
        return readRows<Sale>(st);
    });
}

QCoro::Task<QList<Refund>> AppDatabase::refundsForDrawerSession(QString drawerSessionId)
{
    co_return co_await read([id = drawerSessionId](SQLite::Database &db) {
        SQLite::Statement st(db,
            selectFrom(
                Tables::refunds, "WHERE drawer_session_id = ? ORDER BY returned_at, position"));
        sqlvalue::bind(st, 1, id);
        return readRows<Refund>(st);
    });
}

// The bound is inclusive: a refund made exactly at `since` is listed. Refunds with the same time
// follow their position.
QCoro::Task<QList<Refund>> AppDatabase::refundsSince(QDateTime since)
{
    co_return co_await read([since](SQLite::Database &db) {
        SQLite::Statement st(db,
            selectFrom(Tables::refunds, "WHERE returned_at >= ? ORDER BY returned_at, position"));
        sqlvalue::bind(st, 1, since);
        return readRows<Refund>(st);
    });
}

QCoro::Task<qint64> AppDatabase::drawerOpeningsWithoutSaleCount(QString drawerSessionId)
{
    co_return co_await read([id = drawerSessionId](SQLite::Database &db) -> qint64 {
        // Every opening recorded for the session counts; the query looks at nothing but the
        // session's id.
        SQLite::Statement st(
            db, "SELECT COUNT(*) FROM drawer_openings WHERE drawer_session_id = ?");
        sqlvalue::bind(st, 1, id);
        st.executeStep();
        return st.getColumn(0).getInt64();
    });
}

QCoro::Task<QList<HeldSale>> AppDatabase::listHeldSales(std::optional<QString> cashierId)
{
    co_return co_await run([cashierId](SQLite::Database &db) {
        // With ?1 bound to NULL the first condition holds for every row, so sales held by all
        // cashiers are listed; otherwise only those of the given one.
        SQLite::Statement st(db,
            selectFrom(Tables::heldSales,
                "WHERE ?1 IS NULL OR cashier_id = ?1 "
                "ORDER BY created_at DESC"));
        sqlvalue::bind(st, 1, cashierId);
        return readRows<HeldSale>(st);
    });
}

QCoro::Task<qint64> AppDatabase::heldSalesCount(std::optional<QString> cashierId)
{
    co_return co_await run([cashierId](SQLite::Database &db) -> qint64 {
        // The same condition as in listHeldSales. The two must change together, or the count and
        // the list would disagree.
        SQLite::Statement st(db,
            "SELECT COUNT(*) FROM held_sales "
            "WHERE ?1 IS NULL OR cashier_id = ?1");
        sqlvalue::bind(st, 1, cashierId);
        st.executeStep();
        return st.getColumn(0).getInt64();
    });
}

QCoro::Task<std::optional<HeldSale>> AppDatabase::heldSaleById(QString heldSaleId)
{
    co_return co_await run([id = heldSaleId](SQLite::Database &db) {
        SQLite::Statement st(db, selectFrom(Tables::heldSales, "WHERE id = ?"));
        sqlvalue::bind(st, 1, id);
        return readFirstRow<HeldSale>(st);
    });
}

QCoro::Task<std::optional<DrawerSession>> AppDatabase::activeDrawerSession(QString terminalId)
{
    return run([id = terminalId](SQLite::Database &db) { return activeDrawerSessionIn(db, id); });
}

QCoro::Task<QList<Product>> AppDatabase::productsOfSale(QString saleId)
{
    co_return co_await run([saleId](SQLite::Database &db) {
        // IN returns a product once even when several lines of the sale carry it. A product no
        // longer in the catalog is left out, so the list can be shorter than the sale's lines.
        SQLite::Statement st(db,
            selectFrom(Tables::products,
                "WHERE id IN (SELECT product_id FROM sale_lines WHERE sale_id = ?)"));
        sqlvalue::bind(st, 1, saleId);
        return readRows<Product>(st);
    });
}

QCoro::Task<QList<Currency>> AppDatabase::allCurrencies()
{
    co_return co_await run([](SQLite::Database &db) {
        SQLite::Statement st(db, Tables::currencies.selectAllSql());
        return readRows<Currency>(st);
    });
}

QCoro::Task<std::optional<Employee>> AppDatabase::employeeById(QString employeeId)
{
    co_return co_await run([id = employeeId](SQLite::Database &db) {
        SQLite::Statement st(db, selectFrom(Tables::employees, "WHERE id = ?"));
        sqlvalue::bind(st, 1, id);
        return readFirstRow<Employee>(st);
    });
}

QCoro::Task<QList<Employee>> AppDatabase::cashiers()
{
    co_return co_await run([](SQLite::Database &db) {
        // The role is compared with the exact word stored, so a role written in any other way
        // appears neither here nor in approvers.
        SQLite::Statement st(db, selectFrom(Tables::employees, "WHERE role = 'CASHIER'"));
        return readRows<Employee>(st);
    });
}

QCoro::Task<QList<Employee>> AppDatabase::approvers()
{
    co_return co_await run([](SQLite::Database &db) {
        SQLite::Statement st(
            db, selectFrom(Tables::employees, "WHERE role = 'MANAGER' OR role = 'SUPERVISOR'"));
        return readRows<Employee>(st);
    });
}

QCoro::Task<> AppDatabase::clearLocalData()
{
    // One transaction covers all the tables, so a failure partway leaves the data as it was
    // instead of half cleared. Only rows go; the tables stay ready for use.
    co_await transaction([](SQLite::Database &db) {
        for (const TableDef *table : Tables::all)
            deleteAllRows(db, *table);
    });
}
