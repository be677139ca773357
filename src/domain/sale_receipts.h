#pragma once

// The money blocks of the receipts a sale and its returns print: lines and totals stay in the
// base currency, while what was paid and what is handed back is printed in the currency it
// changed hands in, so a customer paid in the other currency reads the figures they handled.

#include "data/pos_repository.h"
#include "data/refund_payments.h"
#include "services/receipt_models.h"

#include <optional>

// Each payment in payment order, under its method word, with the sale's rate beside any
// payment not in the base currency; what was tendered goes with the cash payment.
QList<ReceiptPayment> salePaymentLines(const QList<SalePaymentInput> &payments,
    const QString &currencyCode, const QString &rateText,
    std::optional<qint64> tenderedMinor = std::nullopt);

// A stored sale's payments in payment order; none when they cannot be read.
QList<SalePaymentInput> storedPayments(const Sale &sale);

// One "REFUND <METHOD>" line per share, with what is handed back in the sale's currency and
// the sale's rate beside it.
QList<ReceiptPayment> refundLines(
    const QList<RefundShare> &shares, const QString &currencyCode, const QString &rateText);

// On a copy of a sale since returned, "RETURNED" or "PARTLY RETURNED" with the value of the
// units taken back, in the base currency its lines are priced in; nothing for a sale that
// still stands whole.
std::optional<ReceiptPayment> returnedLine(
    const Sale &sale, const QList<SaleLine> &lines, const QString &baseCurrency);
