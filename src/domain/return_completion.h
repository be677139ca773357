#pragma once

// Completing an approved return, as the terminal does it whatever screen is shown: the return
// recorded with its refunds and event, the back office told in the background, and the return
// receipt printed with what is handed back.

#include "app_state.h"
#include "data/pos_repository.h"
#include "data/refund_payments.h"

#include <optional>

struct CompletedReturn {
    QString returnId;
    QList<RefundShare> refunds; // what is handed back, by payment, in the sale's currency
    std::optional<QString> printFailure = std::nullopt; // the return is safe, its receipt is not
    std::optional<QString> drawerFailure = std::nullopt; // the cash drawer did not open
};

// Refunds the return's lines of `in.sale` over its payments, and opens the cash drawer after
// the receipt when cash is handed back. What the repository refuses reaches
// the caller, and then nothing was written. The state outlasts any screen that asked.
QCoro::Task<CompletedReturn> completeReturn(AppState &state, RecordReturnInput in);

// The return receipt's header: the usual one, then the return's own two lines.
QString returnReceiptHeader(const QString &receiptHeader, const QString &saleId);
