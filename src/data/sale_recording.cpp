/*
 * Records a finished sale: it totals the lines, builds the sale row and the event payload, then
 * stores everything in one transaction on the database. The id, total and completion time are
 * settled before that, so row, lines and event agree. Inside the transaction the sale goes in
 * first, then each line with its stock change, and the event last; an exception on the way leaves
 * none of it stored.
 */
#include "pos_repository.h"

#include "data/database.h"
#include "outbox_writer.h"
#include "row_writer.h"
#include "utils/ids.h"
#include "utils/json.h"
#include "utils/money.h"
#include "utils/state_error.h"
#include "utils/time_format.h"
#include "utils/vocabulary.h"

#include <stdexcept>

namespace {

// Refunds later read this text back and look for the same "method" and "amountMinor" keys, so a
// change here must be matched there. Amounts are numbers here, unlike in the event.
QString paymentsColumn(const QList<SalePaymentInput> &payments)
{
    Json entries = Json::array();
    for (const SalePaymentInput &p : payments)
        entries.push_back({{"method", toStd(p.method)}, {"amountMinor", p.amountMinor}});
    return QString::fromStdString(entries.dump());
}

// Money travels in the event as decimal text, which keeps large 64-bit amounts exact even for a
// reader that turns JSON numbers into doubles. Quantities stay plain numbers.
std::string text(qint64 number)
{
    return std::to_string(number);
}

Json saleCompletedPayload(const RecordSaleInput &in, const QString &saleId, qint64 totalMinor,
    const QDateTime &completedAt)
{
    Json payload = {{"saleId", toStd(saleId)}, {"branchId", toStd(in.branchId)},
        {"terminalId", toStd(in.terminalId)}, {"cashierId", toStd(in.cashierId)},
        {"currencyCode", toStd(in.currencyCode)}, {"totalMinor", text(totalMinor)},
        {"taxMinor", text(in.taxMinor)}};
    // Without a drawer session the key is left out, not sent as null; a line's serial number is
    // treated the same way.
    if (in.drawerSessionId)
        payload["drawerSessionId"] = toStd(*in.drawerSessionId);

    Json lines = Json::array();
    for (const CartLine &line : in.lines) {
        Json entry = {{"productId", toStd(line.productId)}, {"sku", toStd(line.sku)},
            {"description", toStd(line.description)}, {"quantity", line.quantity},
            {"unitPriceMinor", text(line.unitPriceMinor)},
            {"unitCostBaseMinor", text(line.unitCostBaseMinor)}};
        if (line.serialNumber)
            entry["serialNumber"] = toStd(*line.serialNumber);
        lines.push_back(std::move(entry));
    }
    payload["lines"] = std::move(lines);

    Json payments = Json::array();
    for (const SalePaymentInput &p : in.payments) {
        // Each payment is stated in the sale's currency and again in base units, converted at the
        // sale's one rate.
        payments.push_back({{"method", toStd(p.method)}, {"currencyCode", toStd(in.currencyCode)},
            {"amountMinor", text(p.amountMinor)},
            {"amountBaseMinor", text(toBaseMinor(p.amountMinor, in.exchangeRate))},
            {"exchangeRate", toStd(in.exchangeRate)}});
    }
    payload["payments"] = std::move(payments);
    payload["completedAt"] = toStd(isoUtc(completedAt));
    return payload;
}

} // namespace

QCoro::Task<QString> PosRepository::recordSale(RecordSaleInput in)
{
    if (in.payments.isEmpty())
        throw std::invalid_argument("A sale needs at least one payment.");

    // The total comes from the lines, not from the caller: 2 units at 150 and 1 at 200 give 500.
    // It has no value once the sum is too large, and then nothing is written.
    LinesTotal total;
    for (const CartLine &line : in.lines)
        total.add(line.quantity, line.unitPriceMinor);
    if (!total.value())
        throw StateError("This sale's total is too large to record.");
    const qint64 totalMinor = *total.value();

    const QString saleId = newUuid();
    const QDateTime completedAt = m_clock().toUTC();

    const PartialSale sale{
        .id = saleId,
        .branchId = in.branchId,
        .terminalId = in.terminalId,
        .cashierId = in.cashierId,
        .currencyCode = in.currencyCode,
        .totalMinor = totalMinor,
        .taxMinor = in.taxMinor,
        .paymentMethod = primaryPaymentMethod(in.payments, &SalePaymentInput::method),
        .paymentsJson = paymentsColumn(in.payments),
        .drawerSessionId = in.drawerSessionId,
        .fiscalStatus
        = in.fiscalizationEnabled ? std::optional<QString>(FiscalStatus::pending) : std::nullopt,
        .completedAt = completedAt,
        .exchangeRate = in.exchangeRate,
        .tenderedMinor = in.tenderedMinor,
    };
    // Must be built before the closure below moves `in` away. The closure owns copies of all it
    // needs, as it runs on the database thread.
    const Json payload = saleCompletedPayload(in, saleId, totalMinor, completedAt);

    co_await m_database.transaction([sale, payload, in = std::move(in)](SQLite::Database &db) {
        insertRow(db, sale);
        // Lines with and without a serial number give different columns, so the inserter prepares
        // a new statement whenever the two kinds alternate.
        RowInserter<PartialSaleLine> lines(db);
        // The statement tests no stock level, and a product without a stock row at this branch
        // simply matches nothing.
        SQLite::Statement decrementStock(db,
            "UPDATE inventory_stock SET quantity = quantity - ? "
            "WHERE product_id = ? AND branch_id = ?");
        for (const CartLine &line : in.lines) {
            lines.insert({.id = newUuid(),
                .saleId = *sale.id,
                .productId = line.productId,
                .quantity = line.quantity,
                .unitPriceMinor = line.unitPriceMinor,
                .unitCostBaseMinor = line.unitCostBaseMinor,
                .serialNumber = line.serialNumber});
            // SQLite refuses new values on a statement that has run until it is reset; before the
            // first run the call is harmless.
            decrementStock.reset();
            sqlvalue::bind(decrementStock, 1, line.quantity);
            sqlvalue::bind(decrementStock, 2, line.productId);
            sqlvalue::bind(decrementStock, 3, in.branchId);
            decrementStock.exec();
        }
        // Stamped with the sale's own completion time, the same moment the payload carries.
        insertOutboxEvent(db, EventType::saleCompleted, payload, *sale.completedAt);
    });
    co_return saleId;
}
