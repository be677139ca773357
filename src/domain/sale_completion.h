#pragma once

// Completing a sale, as the terminal does it whatever screen is shown: the sale recorded with
// its event and its receipt printed, which is all the register waits for; then the back office
// told and the fiscal receipt printed, which the next customer never waits for.

#include "app_state.h"
#include "data/pos_repository.h"
#include "data/sync_worker.h"

#include <optional>

struct SaleToComplete {
    QList<CartLine> lines;
    qint64 totalMinor = 0; // base currency
    QString currencyCode; // the payments'
    QString rateText; // of currencyCode (utils/money.h)
    QList<SalePaymentInput> payments;
    // Handed over for the cash payment beyond what it paid; kept with the sale and printed with
    // the change.
    std::optional<qint64> tenderedMinor = std::nullopt;
    qint64 taxMinor = 0;
};

struct CompletedSale {
    QString saleId;
    QString header; // the receipt's first line, for the fiscal receipt that follows
    bool printed = false; // its receipt reached an output
    std::optional<QString> printFailure = std::nullopt; // the sale is safe, its receipt is not
    std::optional<QString> drawerFailure = std::nullopt; // the cash drawer did not open
};

struct SaleFollowUp {
    SyncDrainResult drain;
    bool fiscalReprinted = false;
    // An upload was already under way, so this drain stood aside: the sale is on its way.
    bool alreadySending = false;
};

// Records the sale, prints its receipt and, when cash was taken, opens the cash drawer. What the
// repository refuses reaches the caller, and then nothing was written; a printer that fails only
// leaves its sentence in the result. The state lives as long as the process, so it outlasts any
// screen that asked.
QCoro::Task<CompletedSale> completeSale(AppState &state, SaleToComplete sale);

// Sends the outbox and, for a fiscalised sale whose receipt printed, prints its fiscal receipt.
// Never throws: what fails shows in the drain's message or as no reprint.
QCoro::Task<SaleFollowUp> followUpSale(AppState &state, CompletedSale sale);

// What the follow-up adds for the cashier: "Synced to server.", the events still waiting (or
// being sent), or the failure, then " Fiscal receipt reprinted." when one printed; empty when it
// adds nothing.
QString followUpNotice(const SaleFollowUp &followUp);
