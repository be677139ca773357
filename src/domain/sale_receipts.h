#pragma once

// The money blocks of the receipts a sale and its returns print: lines and totals stay in the
// base currency, while what was paid and what is handed back is printed in the currency it
// changed hands in, so a customer paid in the other currency reads the figures they handled.

#include "data/pos_repository.h"
#include "data/refund_payments.h"
#include "services/receipt_models.h"

// Each payment in payment order, under its method word, with the sale's rate beside any
// payment not in the base currency.
QList<ReceiptPayment> salePaymentLines(
    const QList<SalePaymentInput> &payments, const QString &currencyCode, const QString &rateText);

// A stored sale's payments in payment order; none when they cannot be read.
QList<SalePaymentInput> storedPayments(const Sale &sale);

// One "REFUND <METHOD>" line per share, with what is handed back in the sale's currency.
QList<ReceiptPayment> refundLines(const QList<RefundShare> &shares, const QString &currencyCode);
