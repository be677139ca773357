/*
 * Writes and reads the audit_entries table through jobs handed to the database. Appending swallows
 * its own failures after logging them, while the two readers let theirs reach the caller. The
 * names that people() gathers are values the person filter of entries() can match.
 */
#include "audit_trail.h"

#include "database.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcAudit, "orvane.audit")
} // namespace

AuditTrail::AuditTrail(AppDatabase &database)
    : m_database(database)
{
}

QCoro::Task<> AuditTrail::append(
    QString kind, QString actor, std::optional<QString> approver, QString detail)
{
    try {
        // The clock is read while the job is being made, so the entry carries the time of the
        // append even if the job runs later.
        co_await m_database.run(
            [at = m_clock(), kind, actor, approver, detail](SQLite::Database &db) {
                SQLite::Statement st(db,
                    "INSERT INTO audit_entries (occurred_at, kind, actor, approver, detail) "
                    "VALUES (?, ?, ?, ?, ?)");
                sqlvalue::bind(st, 1, at);
                sqlvalue::bind(st, 2, kind);
                sqlvalue::bind(st, 3, actor);
                sqlvalue::bind(st, 4, approver);
                sqlvalue::bind(st, 5, detail);
                st.exec();
            });
    } catch (const std::exception &e) {
        qCWarning(lcAudit) << "Could not record" << kind << "in the audit trail:" << e.what();
    }
}

QCoro::Task<QList<AuditEntry>> AuditTrail::entries(AuditFilter filter)
{
    co_return co_await m_database.read([filter](SQLite::Database &db) {
        // Numbered parameters let one bound value serve several comparisons, and a null one
        // switches its condition off: with no kind and a person given, entries of every kind that
        // person did or approved match. Ordering by sequence keeps the order of writing even when
        // the machine's clock was set back.
        SQLite::Statement st(db,
            Tables::auditEntries.selectAllSql()
                + " WHERE (?1 IS NULL OR kind = ?1)"
                  " AND (?2 IS NULL OR actor = ?2 OR approver = ?2)"
                  " ORDER BY sequence DESC LIMIT ?3");
        sqlvalue::bind(st, 1, filter.kind);
        sqlvalue::bind(st, 2, filter.person);
        sqlvalue::bind(st, 3, filter.limit);
        return readRows<AuditEntry>(st);
    });
}

QCoro::Task<QStringList> AuditTrail::people()
{
    co_return co_await m_database.read([](SQLite::Database &db) {
        // UNION drops duplicates, so someone who both acted and approved is listed once. A null
        // approver fails the comparison with '' and drops out too.
        SQLite::Statement st(db,
            "SELECT actor AS name FROM audit_entries WHERE actor <> '' "
            "UNION SELECT approver FROM audit_entries WHERE approver <> '' ORDER BY name");
        QStringList names;
        while (st.executeStep())
            names.append(sqlvalue::read<QString>(st.getColumn(0)));
        return names;
    });
}
