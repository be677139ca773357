/*
 * Takes a sale in two stages. completeSale records it, prints the receipt and opens the drawer for
 * cash; its CompletedSale then goes to followUpSale, which uploads pending sales and may print the
 * fiscal receipt. followUpNotice turns that outcome into one line of text. Once recordSale has
 * returned, printer and drawer failures travel as text in the result, so the caller must look
 * there as well as for exceptions.
 */
#include "sale_completion.h"

#include "data/session.h"
#include "domain/receipt_reprint.h"
#include "services/cash_drawer.h"
#include "services/pos_settings.h"
#include "services/receipt_printer.h"
#include "utils/caught.h"
#include "utils/failure_text.h"
#include "utils/state_error.h"

using namespace Qt::StringLiterals;

QCoro::Task<CompletedSale> completeSale(AppState &state, SaleToComplete sale)
{
    const bool fiscal = state.fiscalizationEnabled();
    // A missing branch, terminal or cashier is stored as an empty string, but a missing drawer
    // session stays null, so a sale made with no till open belongs to no session.
    const QString saleId = co_await state.repository().recordSale({
        .branchId = state.session().branchId().value_or(QString()),
        .terminalId = state.session().terminalId().value_or(QString()),
        .cashierId = state.cashier() ? state.cashier()->id : QString(),
        .currencyCode = sale.currencyCode,
        .exchangeRate = sale.rateText,
        .drawerSessionId
        = state.drawerSession() ? std::optional(state.drawerSession()->id) : std::nullopt,
        .fiscalizationEnabled = fiscal,
        .lines = sale.lines,
        .payments = sale.payments,
        .taxMinor = sale.taxMinor,
        .tenderedMinor = sale.tenderedMinor,
    });

    // The sale is safe from here on: a printer that fails is reported, never allowed to undo it.
    CompletedSale done{.saleId = saleId, .header = state.receiptHeader()};
    const PosTerminalSettings settings = state.settingsStore().settings();
    try {
        // Read back as it was stored, so the customer's receipt and any copy of it agree.
        const std::optional<ReceiptData> receipt
            = co_await storedSaleReceipt(state, saleId, done.header);
        // Thrown inside the try on purpose: it ends up in printFailure like a printer error, and
        // the recorded sale is still returned.
        if (!receipt)
            throw StateError("The sale just recorded could not be read back for its receipt");
        co_await ReceiptPrinterFactory::fromSettings(settings)->printReceipt(*receipt);
        // Reached only when printReceipt did not throw, and true only if the settings print
        // receipts. followUpSale relies on it before printing the fiscal receipt.
        done.printed = printsReceipts(settings);
    } catch (...) {
        done.printFailure = failureText(std::current_exception());
    }
    // After the receipt, so the drawer opens as the cashier tears it off.
    if (std::any_of(sale.payments.cbegin(), sale.payments.cend(),
            [](const SalePaymentInput &payment) { return isCash(payment.method); })) {
        // Runs even when the receipt failed, since the cashier still needs the drawer for the
        // cash.
        const Failure drawer = co_await failureOf(openCashDrawerForCash(settings));
        if (drawer)
            done.drawerFailure = failureText(drawer.error);
    }
    co_return done;
}

QCoro::Task<SaleFollowUp> followUpSale(AppState &state, CompletedSale sale)
{
    SaleFollowUp followUp;
    // Read before the push starts; asked afterwards, it could no longer tell that another upload
    // was already running.
    followUp.alreadySending = state.syncWorker().running();
    const Caught<SyncDrainResult> drained = co_await caught(state.pushPendingSales());
    // The value is dereferenced only when there is no failure; otherwise the error text becomes
    // the drain's message, which followUpNotice tests last.
    followUp.drain = drained.failure ? SyncDrainResult{.message = failureText(drained.failure)}
                                     : *drained.value;
    // A receipt that did not print is not followed by its fiscal copy: fix the printer first.
    if (sale.printed && state.fiscalizationEnabled()) {
        const Caught<bool> reprinted
            = co_await caught(state.reprintFiscalReceipt(sale.saleId, sale.header));
        // A failed reprint and one that printed nothing both come out as false, and the test of
        // failure first keeps the value from being read when there is none.
        followUp.fiscalReprinted = !reprinted.failure && *reprinted.value;
    }
    co_return followUp;
}

QString followUpNotice(const SaleFollowUp &followUp)
{
    // At most one sync sentence is added, the first that applies: with 2 synced and 3 pending the
    // cashier reads only "Synced to server."
    QStringList parts;
    if (followUp.drain.synced > 0)
        parts.append(u"Synced to server."_s);
    else if (followUp.alreadySending)
        parts.append(u"%1 sale(s) sending to the server…"_s.arg(followUp.drain.pending));
    else if (followUp.drain.pending > 0)
        parts.append(u"%1 sale(s) waiting to sync — tap Sync."_s.arg(followUp.drain.pending));
    else if (followUp.drain.message)
        parts.append(u"Sync failed — tap Sync to retry."_s);
    if (followUp.fiscalReprinted)
        parts.append(u"Fiscal receipt reprinted."_s);
    return parts.join(u' ');
}
