#pragma once

// A stored sale's receipt printed again: the same layout as the customer's receipt, from what the
// terminal kept of the sale, with "*** COPY ***" under the header so it is never taken for a
// second sale.

#include "app_state.h"
#include "services/receipt_models.h"

#include <optional>

// The sale's receipt as the stored sale gives it back: its lines, TOTAL and payments with what
// was tendered, its fiscal number as it stands now and what has since been returned, under
// `header`. Nothing when the terminal has no such sale.
QCoro::Task<std::optional<ReceiptData>> storedSaleReceipt(
    AppState &state, QString saleId, QString header);

// The header of a copy: the usual one, then the copy's mark on a line of its own.
QString copyReceiptHeader(const QString &receiptHeader);

// A cashier reprints the terminal's latest sale alone; any older one needs a supervisor.
QCoro::Task<bool> reprintNeedsApproval(AppState &state, QString saleId);

enum class ReprintResult { printed, printingDisabled, noSuchSale };

// Prints one copy through the configured printer whatever the auto-print switch says, unless
// printing is disabled; records the reprint in the audit trail. Printer failures reach the
// caller, and then nothing is recorded.
QCoro::Task<ReprintResult> reprintSaleReceipt(
    AppState &state, QString saleId, std::optional<Employee> approver);
