/*
 * Turns a reprint request into one notice for the cashier: it checks that printing is on, asks
 * whether approval is needed, shows the PIN dialog if so, then prints and words the result.
 * Failures of the two awaited service calls are caught as values and become text, so they reach
 * the caller as a notice.
 */
#include "receipt_reprint_action.h"

#include "domain/receipt_reprint.h"
#include "services/pos_settings.h"
#include "utils/caught.h"
#include "utils/failure_text.h"

using namespace Qt::StringLiterals;

namespace {
const QString kPrintingDisabled = u"Printing is disabled on this terminal; no copy was printed."_s;
} // namespace

QCoro::Task<std::optional<QString>> reprintWithApproval(
    AppState &state, QPointer<DialogHost> dialogs, QString saleId)
{
    // No supervisor is asked for a copy that cannot print.
    if (state.settingsStore().settings().printerType == ReceiptPrinterType::disabled)
        co_return kPrintingDisabled;
    std::optional<Employee> approver;
    const Caught<bool> needsApproval = co_await caught(reprintNeedsApproval(state, saleId));
    if (needsApproval.failure)
        co_return u"Receipt not reprinted: "_s + failureText(needsApproval.failure);
    if (*needsApproval.value) {
        // The dialog host may have gone during the check above; the reprint then ends as if it had
        // been cancelled.
        if (!dialogs)
            co_return std::nullopt;
        approver = co_await dialogs->showSupervisorPinDialog(state);
        if (!approver)
            co_return std::nullopt;
    }
    // The approver is empty here only when no approval was needed.
    const Caught<ReprintResult> reprinted
        = co_await caught(reprintSaleReceipt(state, saleId, approver));
    if (reprinted.failure)
        co_return u"Receipt not reprinted: "_s + failureText(reprinted.failure);
    switch (*reprinted.value) {
    case ReprintResult::printed:
        co_return u"Copy of sale %1 sent to the printer."_s.arg(saleId.left(8));
    case ReprintResult::printingDisabled:
        co_return kPrintingDisabled;
    case ReprintResult::noSuchSale:
        break;
    }
    co_return u"This sale is not stored on this terminal."_s;
}
