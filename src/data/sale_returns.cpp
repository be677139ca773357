/*
 * Records units coming back from a completed or partly returned sale. The request is first checked
 * against the stored rows, which yields the accepted lines, the refund total, its split into
 * shares and whether part of the sale is still out. From that one result come the sale's new
 * status, the lines' returned quantities, the branch's stock, the refund rows and an outbox event,
 * all written in one transaction closure. A request that does not fit throws a StateError before
 * the first write.
 */
#include "pos_repository.h"

#include "data/database.h"
#include "outbox_writer.h"
#include "refund_payments.h"
#include "row_writer.h"
#include "utils/ids.h"
#include "utils/json.h"
#include "utils/money.h"
#include "utils/state_error.h"
#include "utils/time_format.h"
#include "utils/vocabulary.h"

#include <QHash>

#include <string>
#include <vector>

namespace {

// One line to take back, as the database holds it, with its returned quantity counting this
// return.
struct AcceptedLine {
    SaleLine line;
    // Units taken back by this entry alone. With 5 sold, 1 returned earlier and 2 now, this is 2
    // while line.returnedQuantity is 3.
    qint64 quantity = 0;
};

struct AcceptedReturn {
    Sale sale;
    std::vector<AcceptedLine> lines;
    qint64 refundTotal = 0;
    QList<RefundShare> refunds;
    // True while any line of the sale, listed in this return or not, still has units that were not
    // returned.
    bool partial = false;
};

// Minor-unit amounts go into the event as decimal strings; quantities stay JSON numbers.
std::string text(qint64 number)
{
    return std::to_string(number);
}

StateError invalidQuantity(const QString &productId)
{
    return StateError("Invalid return quantity for " + toStd(productId) + ".");
}

// Checks the return against the rows as stored now, not as the caller last read them: a
// screen holding rows from before another return must not hand back the same units twice.
AcceptedReturn acceptReturn(SQLite::Database &db, const RecordReturnInput &in)
{
    const std::optional<Sale> sale = saleByIdIn(db, in.sale.id);
    if (!sale
        || (sale->status != SaleStatus::completed && sale->status != SaleStatus::partiallyReturned))
        throw StateError("This sale cannot be returned.");
    if (in.lines.isEmpty())
        throw StateError("Select at least one line to return.");

    // Keyed by line id and changed in place below, so after the loop the map holds the whole sale
    // as this return leaves it.
    QHash<QString, SaleLine> stored;
    for (const SaleLine &line : linesForSaleIn(db, sale->id))
        stored.insert(line.id, line);

    AcceptedReturn accepted{.sale = *sale};
    LinesTotal refundTotal;
    for (const ReturnLineInput &input : in.lines) {
        const auto found = stored.find(input.saleLine.id);
        // The line id is not one of this sale's, so there is no stored row and the message has to
        // use the caller's product id.
        if (found == stored.end())
            throw invalidQuantity(input.saleLine.productId);
        // Counted on the running total, so one line listed twice cannot exceed its units.
        SaleLine &line = found.value();
        // With 5 sold and 2 already returned, 3 passes and 4 throws. The same line listed as 2 and
        // then 2 throws on the second entry, because the first leaves only 1.
        if (input.quantity < 1 || input.quantity > line.quantity - line.returnedQuantity)
            throw invalidQuantity(line.productId);
        line.returnedQuantity += input.quantity;
        // Copies the line after the increment. A line listed twice gives two entries, with
        // returned quantities of, say, 3 and then 4, so they must be written in this order for the
        // last to stand.
        accepted.lines.push_back({line, input.quantity});
        refundTotal.add(input.quantity, line.unitPriceMinor);
    }
    if (!refundTotal.value())
        throw StateError("This refund's total is too large to record.");
    accepted.refundTotal = *refundTotal.value();
    // Lines priced at zero cannot be returned on their own, but may go back beside a priced one: 0
    // + 500 gives 500 and passes.
    if (accepted.refundTotal < 1)
        throw StateError("Nothing to refund: the selected lines have no price.");

    // Goes over every stored line, not just those in the request: returning all of one line while
    // another has units left is still partial. Earlier returns count too, so the one that brings
    // back the last units makes the sale fully returned.
    for (const SaleLine &line : stored) {
        if (line.returnedQuantity != line.quantity)
            accepted.partial = true;
    }
    accepted.refunds = refundShares(accepted.sale, accepted.refundTotal);
    return accepted;
}

Json saleReturnedPayload(const RecordReturnInput &in, const AcceptedReturn &accepted,
    const QString &returnId, const QDateTime &returnedAt)
{
    const Sale &sale = accepted.sale;
    const Json refundPayments = buildRefundPayments(sale, accepted.refunds);
    Json payload = {{"returnId", toStd(returnId)}, {"originalSaleId", toStd(sale.id)},
        {"branchId", toStd(sale.branchId)}, {"terminalId", toStd(sale.terminalId)},
        {"cashierId", toStd(sale.cashierId)}, {"approverId", toStd(in.approverId)},
        {"currencyCode", toStd(sale.currencyCode)}, {"totalMinor", text(accepted.refundTotal)},
        // A positive refund always has at least one share.
        {"refundMethod", toStd(primaryPaymentMethod(accepted.refunds, &RefundShare::method))}};
    // The key is present only for a partial return; a full one leaves it out instead of sending
    // false.
    if (accepted.partial)
        payload["isPartial"] = true;
    payload["refundPayments"] = refundPayments;

    Json lines = Json::array();
    for (const AcceptedLine &item : accepted.lines) {
        const SaleLine &line = item.line;
        const auto product = in.productsById.constFind(line.productId);
        // A product missing from the caller's map does not stop the return: its entry gets an
        // empty SKU and the product id as description. The iterator may be dereferenced only when
        // this is true.
        const bool known = product != in.productsById.cend();
        Json entry = {{"productId", toStd(line.productId)},
            {"sku", known ? toStd(product->sku) : std::string()},
            {"description", toStd(known ? product->description : line.productId)},
            {"quantity", item.quantity}, {"unitPriceMinor", text(line.unitPriceMinor)},
            {"unitCostBaseMinor", text(line.unitCostBaseMinor)}};
        if (line.serialNumber)
            entry["serialNumber"] = toStd(*line.serialNumber);
        lines.push_back(std::move(entry));
    }
    payload["lines"] = std::move(lines);
    payload["returnedAt"] = toStd(isoUtc(returnedAt));
    return payload;
}

void insertRefunds(SQLite::Database &db, const RecordReturnInput &in,
    const AcceptedReturn &accepted, const QString &returnId, const QDateTime &returnedAt)
{
    RowInserter<PartialRefund> refunds(db);
    // Shares are numbered from 0 within a return, as backfillRefunds does when it takes the array
    // index of each refundPayments entry.
    qint64 position = 0;
    for (const RefundShare &share : accepted.refunds) {
        refunds.insert({.returnId = returnId,
            .position = position++,
            .saleId = accepted.sale.id,
            .drawerSessionId = in.drawerSessionId,
            .method = share.method,
            .currencyCode = accepted.sale.currencyCode,
            .amountMinor = share.amountMinor,
            .amountBaseMinor = share.baseMinor,
            .returnedAt = returnedAt});
    }
}

} // namespace

QCoro::Task<QString> PosRepository::recordReturn(RecordReturnInput in)
{
    // The id and time are fixed once, before the transaction, so the refund rows and the event
    // carry the same values and the caller gets the id they were stored under.
    const QString returnId = newUuid();
    const QDateTime returnedAt = m_clock().toUTC();

    // Checks and writes share one closure, so no other return can slip in between them.
    co_await m_database.transaction(
        [in = std::move(in), returnId, returnedAt](SQLite::Database &db) {
            const AcceptedReturn accepted = acceptReturn(db, in);
            updateRows(db,
                PartialSale{.status
                    = accepted.partial ? SaleStatus::partiallyReturned : SaleStatus::returned},
                "id = ?", accepted.sale.id);
            // Prepared once and run for each entry; a statement that has run must be reset before
            // new values can be bound.
            SQLite::Statement restock(db,
                "UPDATE inventory_stock SET quantity = quantity + ? "
                "WHERE product_id = ? AND branch_id = ?");
            for (const AcceptedLine &item : accepted.lines) {
                // Writes the absolute count worked out by the check, whereas the stock below grows
                // by this entry's own quantity. Both come out right when a line appears in two
                // entries.
                updateRows(db, PartialSaleLine{.returnedQuantity = item.line.returnedQuantity},
                    "id = ?", item.line.id);
                // Back into the branch that sold the units, wherever this terminal is now.
                restock.reset();
                sqlvalue::bind(restock, 1, item.quantity);
                sqlvalue::bind(restock, 2, item.line.productId);
                sqlvalue::bind(restock, 3, accepted.sale.branchId);
                restock.exec();
            }
            insertRefunds(db, in, accepted, returnId, returnedAt);
            insertOutboxEvent(db, EventType::saleReturned,
                saleReturnedPayload(in, accepted, returnId, returnedAt), returnedAt);
        });
    co_return returnId;
}
