#include "database_recovery.h"

#include "database.h"
#include "row_writer.h"
#include "utils/json.h"
#include "utils/storage_failure.h"
#include "utils/vocabulary.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <SQLiteCpp/Transaction.h>

#include <set>

using namespace Qt::StringLiterals;

namespace {

// The files SQLite keeps beside a database while it writes, which belong with it.
constexpr const char *kCompanions[] = {"-journal", "-wal", "-shm"};

QString freeAsideName(const QString &filePath)
{
    const QString stem = filePath + u".damaged-"_s
        + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss"_s);
    QString name = stem;
    for (int n = 2; QFile::exists(name); ++n)
        name = stem + u'-' + QString::number(n);
    return name;
}

void moveAside(const QString &from, const QString &to)
{
    QFile file(from);
    if (!file.rename(to))
        throw DatabaseSetAsideError(
            u"The terminal's database is damaged and could not be set "
            "aside (%1 to %2: %3). Nothing was changed in it."_s.arg(from, to, file.errorString())
                .toStdString());
}

// Every rowid of the outbox that some way of reading it still reaches: a damaged page ends a
// scan, so the table is read from both ends and through its key's index as well.
std::set<qint64> reachableOutboxRows(SQLite::Database &db)
{
    std::set<qint64> rowids;
    for (const char *sql : {"SELECT rowid FROM outbox_events ORDER BY rowid",
             "SELECT rowid FROM outbox_events ORDER BY rowid DESC",
             "SELECT rowid FROM outbox_events ORDER BY client_event_id",
             "SELECT rowid FROM outbox_events ORDER BY client_event_id DESC"}) {
        try {
            SQLite::Statement scan(db, sql);
            while (scan.executeStep())
                rowids.insert(scan.getColumn(0).getInt64());
        } catch (const SQLite::Exception &) {
            // what the scan read before the damage is kept
        }
    }
    return rowids;
}

// A row read off a damaged page can hold anything: only an event the terminal could have
// written is sent on.
bool isWellFormed(const OutboxEvent &event)
{
    static const QSet<QString> types{EventType::saleCompleted, EventType::saleReturned,
        EventType::drawerOpened, EventType::drawerClosed};
    return !event.clientEventId.trimmed().isEmpty() && types.contains(event.type)
        && parseJsonOrDiscarded(event.payloadJson.toStdString()).is_object();
}

} // namespace

bool isDamaged(SQLite::Database &db)
{
    try {
        SQLite::Statement check(db, "PRAGMA quick_check(1)");
        return !check.executeStep() || check.getColumn(0).getString() != "ok";
    } catch (const SQLite::Exception &) {
        const std::optional<StorageProblem> problem = storageProblemOf(std::current_exception());
        if (problem == StorageProblem::damaged || problem == StorageProblem::unwritable)
            return true;
        throw;
    }
}

DatabaseRecovery setAsideDamaged(const QString &filePath)
{
    DatabaseRecovery recovery{.setAsidePath = freeAsideName(filePath)};
    moveAside(filePath, recovery.setAsidePath);
    // A journal left behind would be taken for the new database's own.
    for (const char *suffix : kCompanions) {
        const QString companion = filePath + QLatin1String(suffix);
        if (QFile::exists(companion))
            moveAside(companion, recovery.setAsidePath + QLatin1String(suffix));
    }

    try {
        // Read as it lies, with nothing added beside it; only a log set aside with it holds
        // writes that belong to it.
        const QString uri = QUrl::fromLocalFile(recovery.setAsidePath).toString(QUrl::FullyEncoded)
            + (QFile::exists(recovery.setAsidePath + u"-wal"_s) ? u""_s : u"?immutable=1"_s);
        SQLite::Database damaged(uri.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        const std::string select = Tables::outboxEvents.selectAllSql() + " WHERE rowid = ?";
        QSet<QString> seen;
        for (const qint64 rowid : reachableOutboxRows(damaged)) {
            try {
                SQLite::Statement row(damaged, select);
                row.bind(1, std::int64_t(rowid));
                const std::optional<OutboxEvent> event = readFirstRow<OutboxEvent>(row);
                if (!event || event->status != OutboxStatus::pending)
                    continue;
                if (!isWellFormed(*event) || seen.contains(event->clientEventId)) {
                    ++recovery.unreadableEvents;
                    continue;
                }
                seen.insert(event->clientEventId);
                recovery.pendingEvents.append(*event);
            } catch (const SQLite::Exception &) {
                ++recovery.unreadableEvents;
            }
        }
    } catch (const SQLite::Exception &) {
        // not a database at all any more: nothing can be read out of it
    }
    return recovery;
}

QString describeRecovery(const DatabaseRecovery &recovery)
{
    const qsizetype recovered = recovery.pendingEvents.size();
    QString events = recovered == 0 ? u"No unsent event could be recovered."_s
        : recovered == 1            ? u"1 unsent event was recovered and will be sent."_s
                         : u"%1 unsent events were recovered and will be sent."_s.arg(recovered);
    if (recovery.unreadableEvents > 0)
        events += u" %1 could not be read."_s.arg(recovery.unreadableEvents);
    return u"The damaged file is kept aside, unchanged, as %1. %2 Enrol this terminal again to "
           "download its catalog and staff."_s.arg(
               QFileInfo(recovery.setAsidePath).fileName(), events);
}

QString recoveryDetail(const DatabaseRecovery &recovery)
{
    return u"Kept as %1; %2 unsent event(s) recovered, %3 unreadable"_s.arg(recovery.setAsidePath)
        .arg(recovery.pendingEvents.size())
        .arg(recovery.unreadableEvents);
}

void restorePendingEvents(SQLite::Database &db, const QList<OutboxEvent> &events)
{
    SQLite::Transaction transaction(db);
    RowInserter<PartialOutboxEvent> insert(db);
    for (const OutboxEvent &event : events) {
        insert.insert({.clientEventId = event.clientEventId,
            .type = event.type,
            .payloadJson = event.payloadJson,
            .occurredAt = event.occurredAt,
            .status = QString(OutboxStatus::pending),
            .retryCount = event.retryCount});
    }
    transaction.commit();
}
