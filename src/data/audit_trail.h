#pragma once

// The terminal's own record of sensitive actions: sign-ins and sign-outs, locked PIN pads,
// approvals, reprints, device-settings changes and resets. It stays on this machine, survives
// syncs and resets, and is only ever appended to.

#include "tables.h"
#include "utils/clock.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppDatabase;

// Which entries a reader wants; an empty filter matches every entry.
struct AuditFilter {
    std::optional<QString> kind = std::nullopt;
    // Whoever did or approved the action.
    std::optional<QString> person = std::nullopt;
    qint64 limit = 500;
};

class AuditTrail
{
public:
    explicit AuditTrail(AppDatabase &database);

    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Appends one entry (an AuditKind word; names, not ids, as staff lists change). The action
    // has happened by the time it is recorded, so a file that refuses the entry is logged and
    // the action's outcome stands.
    QCoro::Task<> append(QString kind, QString actor,
        std::optional<QString> approver = std::nullopt, QString detail = {});

    // Newest first.
    QCoro::Task<QList<AuditEntry>> entries(AuditFilter filter = {});
    // Everyone named in the trail, as actor or approver, in alphabetical order.
    QCoro::Task<QStringList> people();

private:
    AppDatabase &m_database;
    Clock m_clock = systemClock;
};
