// Till sessions: opening and closing the cash drawer, each with its outbox event; and the
// drawer opened without a sale, which stays on the terminal.

#include "pos_repository.h"

#include "data/database.h"
#include "outbox_writer.h"
#include "row_writer.h"
#include "utils/ids.h"
#include "utils/json.h"
#include "utils/state_error.h"
#include "utils/vocabulary.h"

#include <string>

namespace {

// The back office reads every value of these payloads as text, amounts included.
std::string amountText(qint64 minor)
{
    return std::to_string(minor);
}

} // namespace

QCoro::Task<QString> PosRepository::openDrawerSession(OpenDrawerSessionInput in)
{
    const QDateTime openedAt = m_clock().toUTC();
    // The check and the insert share one closure, so two overlapping opens cannot both pass
    // the check before either has inserted.
    return m_database.transaction([in = std::move(in), openedAt](SQLite::Database &db) {
        if (activeDrawerSessionIn(db, in.terminalId))
            throw StateError("A till session is already open on this terminal.");
        const QString sessionId = newUuid();
        insertRow(db,
            PartialDrawerSession{.id = sessionId,
                .branchId = in.branchId,
                .terminalId = in.terminalId,
                .cashierId = in.cashierId,
                .openingMinor = in.openingMinor,
                .openedAt = openedAt,
                .status = DrawerStatus::open});
        const Json payload{{"sessionId", toStd(sessionId)}, {"cashierId", toStd(in.cashierId)},
            {"openingMinor", amountText(in.openingMinor)}, {"branchId", toStd(in.branchId)},
            {"terminalId", toStd(in.terminalId)}};
        insertOutboxEvent(db, EventType::drawerOpened, payload, openedAt);
        return sessionId;
    });
}

QCoro::Task<> PosRepository::closeDrawerSession(CloseDrawerSessionInput in)
{
    const QDateTime closedAt = m_clock().toUTC();
    return m_database.transaction([in = std::move(in), closedAt](SQLite::Database &db) {
        const int changed = updateRows(db,
            PartialDrawerSession{
                .closingMinor = std::optional<qint64>(in.closingMinor),
                .closedAt = std::optional<QDateTime>(closedAt),
                .status = DrawerStatus::closed,
            },
            "id = ? AND status = ?", in.sessionId, DrawerStatus::open);
        if (changed == 0)
            throw StateError("No open till session found to close.");
        const Json payload{{"sessionId", toStd(in.sessionId)}, {"cashierId", toStd(in.cashierId)},
            {"closingMinor", amountText(in.closingMinor)},
            {"expectedCashMinor", amountText(in.expectedCashMinor)},
            {"countedCashMinor", amountText(in.closingMinor)},
            {"varianceMinor", amountText(in.varianceMinor)}, {"branchId", toStd(in.branchId)},
            {"terminalId", toStd(in.terminalId)}};
        insertOutboxEvent(db, EventType::drawerClosed, payload, closedAt);
    });
}

QCoro::Task<DrawerOpening> PosRepository::recordDrawerOpening(RecordDrawerOpeningInput in)
{
    const DrawerOpening opening{.id = newUuid(),
        .terminalId = in.terminalId,
        .drawerSessionId = in.drawerSessionId,
        .cashierId = in.cashierId,
        .approverId = in.approverId,
        .reason = in.reason,
        // Whole seconds, as it is stored, so the row announced is the row kept.
        .openedAt = QDateTime::fromSecsSinceEpoch(m_clock().toSecsSinceEpoch(), Qt::UTC)};
    return m_database.transaction([opening](SQLite::Database &db) {
        insertRow(db,
            PartialDrawerOpening{.id = opening.id,
                .terminalId = opening.terminalId,
                .drawerSessionId = opening.drawerSessionId,
                .cashierId = opening.cashierId,
                .approverId = opening.approverId,
                .reason = opening.reason,
                .openedAt = opening.openedAt});
        return opening;
    });
}
