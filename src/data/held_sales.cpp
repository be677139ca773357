// Parked carts: kept on this terminal only, so they have no outbox event and reserve no stock.

#include "pos_repository.h"

#include "data/database.h"
#include "data/held_cart_payload.h"
#include "row_writer.h"
#include "utils/ids.h"

QCoro::Task<QString> PosRepository::holdSale(HoldSaleInput in)
{
    // The label shows the cashier's wall clock; created_at keeps the same instant.
    const QDateTime now = m_clock();
    const QString label = QStringLiteral("Hold ") + now.toLocalTime().toString(u"HH:mm");
    PartialHeldSale row{.id = newUuid(),
        .label = label,
        .cashierId = in.cashierId,
        .drawerSessionId = in.drawerSessionId,
        .currencyCode = in.currencyCode,
        .totalMinor = in.totalMinor,
        .payloadJson = heldPayloadText(in.lines),
        .createdAt = now};
    return m_database.run([row = std::move(row)](SQLite::Database &db) {
        insertRow(db, row);
        return *row.id;
    });
}

QCoro::Task<std::optional<HeldCartSnapshot>> PosRepository::recallHeldSale(QString heldSaleId)
{
    const std::optional<HeldSale> held = co_await m_database.heldSaleById(std::move(heldSaleId));
    if (!held)
        co_return std::nullopt;
    co_return HeldCartSnapshot{
        .label = held->label, .lines = heldLinesFromPayload(held->payloadJson)};
}

QCoro::Task<> PosRepository::deleteHeldSale(QString heldSaleId)
{
    return m_database.run([id = std::move(heldSaleId)](SQLite::Database &db) {
        SQLite::Statement st(db, "DELETE FROM held_sales WHERE id = ?");
        sqlvalue::bind(st, 1, id);
        st.exec();
    });
}
