// Parked carts: kept on this terminal only, so they have no outbox event and reserve no stock.

#include "pos_repository.h"

#include "data/database.h"
#include "row_writer.h"
#include "utils/ids.h"
#include "utils/json.h"

#include <string>

namespace {

// Amounts stay JSON numbers here: the payload never leaves the terminal.
Json heldLineJson(const CartLine &line)
{
    Json json{{"productId", toStd(line.productId)}, {"sku", toStd(line.sku)},
        {"description", toStd(line.description)}, {"quantity", line.quantity},
        {"unitPriceMinor", line.unitPriceMinor}, {"unitCostBaseMinor", line.unitCostBaseMinor}};
    if (line.serialNumber)
        json["serialNumber"] = toStd(*line.serialNumber);
    return json;
}

QString heldPayloadText(const QList<CartLine> &lines)
{
    Json array = Json::array();
    for (const CartLine &line : lines)
        array.push_back(heldLineJson(line));
    return QString::fromStdString(Json{{"lines", std::move(array)}}.dump());
}

QList<CartLine> heldLinesFromPayload(const QString &payloadJson)
{
    const std::string where = "held cart";
    const Json document = parseJsonOrDiscarded(toStd(payloadJson));
    if (document.is_discarded())
        throw JsonShapeError(where + " is not JSON");
    const Json &array = requireArray(requireObject(document, where), "lines", where);
    QList<CartLine> lines;
    for (std::size_t i = 0; i < array.size(); ++i) {
        const std::string at = where + ".lines[" + std::to_string(i) + "]";
        const Json &line = requireObject(array[i], at);
        lines.append(CartLine{.productId = requireText(line, "productId", at),
            .sku = requireText(line, "sku", at),
            .description = requireText(line, "description", at),
            .quantity = requireInteger(line, "quantity", at),
            .unitPriceMinor = requireInteger(line, "unitPriceMinor", at),
            .unitCostBaseMinor = requireInteger(line, "unitCostBaseMinor", at),
            .serialNumber = optionalText(line, "serialNumber", at)});
    }
    return lines;
}

} // namespace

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
