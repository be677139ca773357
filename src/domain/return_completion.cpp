/*
 * Records a return, then prints its receipt and opens the drawer when cash goes back. recordReturn
 * is the dividing step: an exception from it ends completeReturn, while a later failure of the
 * receipt or the drawer becomes text in CompletedReturn. Both the path with a receipt and the one
 * without end in openDrawerForCashRefund, which passes the same result on.
 */
#include "return_completion.h"

#include "data/audit_trail.h"
#include "data/database.h"
#include "data/sync_worker.h"
#include "domain/register_catalog.h"
#include "domain/sale_receipts.h"
#include "services/cash_drawer.h"
#include "services/pos_settings.h"
#include "services/receipt_branding.h"
#include "services/receipt_printer.h"
#include "utils/caught.h"
#include "utils/failure_text.h"
#include "utils/money.h"
#include "utils/vocabulary.h"

using namespace Qt::StringLiterals;

namespace {

// After the receipt, so the drawer opens for the cash to hand back.
QCoro::Task<CompletedReturn> openDrawerForCashRefund(
    CompletedReturn done, PosTerminalSettings settings)
{
    // A cash share of zero does not count, so the drawer stays shut when nothing is to be handed
    // over.
    const bool cashBack = std::any_of(done.refunds.cbegin(), done.refunds.cend(),
        [](const RefundShare &share) { return isCash(share.method) && share.amountMinor > 0; });
    if (cashBack) {
        // The failure is caught as a value, so the caller still gets the return's id and refunds
        // when the drawer does not open.
        const Failure drawer = co_await failureOf(openCashDrawerForCash(std::move(settings)));
        if (drawer)
            done.drawerFailure = failureText(drawer.error);
    }
    co_return done;
}

} // namespace

QCoro::Task<CompletedReturn> completeReturn(AppState &state, RecordReturnInput in)
{
    // Adds up in the base currency, as the unit prices are; refundShares then spreads the total
    // over the sale's payments.
    LinesTotal refundTotal;
    for (const ReturnLineInput &line : in.lines)
        refundTotal.add(line.quantity, line.saleLine.unitPriceMinor);
    // The sale, lines and products are copied out here because `in` is moved into recordReturn
    // below and must not be read after that.
    const Sale sale = in.sale;
    const QList<ReturnLineInput> lines = in.lines;
    const QHash<QString, Product> products = in.productsById;
    const std::optional<Employee> approver = co_await state.database().employeeById(in.approverId);
    // An approver the database does not know is named by id in the audit trail.
    const QString approverName = approver ? approver->fullName : in.approverId;

    // Braced initialisers run left to right, so the return is recorded before its refunds are
    // worked out for the result.
    CompletedReturn done{.returnId = co_await state.repository().recordReturn(std::move(in)),
        .refunds = refundShares(sale, refundTotal.value().value_or(0))};
    // Only a request, not awaited, so the receipt does not wait for the upload.
    state.syncWorker().requestDrain();
    co_await state.auditTrail().append(AuditKind::returnApproved, state.cashierName(), approverName,
        u"Return %1 of sale %2: %3 handed back"_s.arg(done.returnId.left(8), sale.id.left(8),
            formatMoney(sale.currencyCode, refundHandedBack(done.refunds))));

    const PosTerminalSettings settings = state.settingsStore().settings();
    // Without a receipt the cash still has to be handed back, so this path opens the drawer as
    // well.
    if (!printsReceipts(settings))
        co_return co_await openDrawerForCashRefund(std::move(done), settings);
    // Covers the currency and logo reads as well as the printer: the return is already recorded,
    // so a failure in any of them is reported in the result instead of thrown.
    try {
        ReceiptData receipt{.saleId = done.returnId,
            .totalMinor = refundTotal.value().value_or(0),
            .currencyCode = baseCurrencyOf(co_await state.database().allCurrencies()),
            .createdAt = QDateTime::currentDateTimeUtc(),
            .header = returnReceiptHeader(state.receiptHeader(), sale.id),
            .logoBytes = co_await state.brandingStore().resolveLogoBytes(),
            .payments = refundLines(done.refunds, sale.currencyCode, sale.exchangeRate),
            .idLabel = u"Return"_s};
        for (const ReturnLineInput &line : lines) {
            const auto product = products.constFind(line.saleLine.productId);
            receipt.lines.append({.description
                = product != products.cend() ? product->description : line.saleLine.productId,
                .quantity = line.quantity,
                .unitPriceMinor = line.saleLine.unitPriceMinor,
                .serialNumber = line.saleLine.serialNumber});
        }
        co_await ReceiptPrinterFactory::fromSettings(settings)->printReceipt(receipt);
    } catch (...) {
        done.printFailure = failureText(std::current_exception());
    }
    co_return co_await openDrawerForCashRefund(std::move(done), settings);
}

QString returnReceiptHeader(const QString &receiptHeader, const QString &saleId)
{
    return receiptHeader + u"\n*** RETURN ***\nOriginal: "_s + saleId.left(8);
}
