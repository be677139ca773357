#pragma once

// Reads what a till's ledger is drawn up from.

#include "domain/till_ledger.h"

#include <QCoroTask>

#include <optional>

class AppDatabase;

// The open till's sales, refunds and drawer openings; with no till open, the sales and refunds
// of the UTC day of `now`.
QCoro::Task<TillActivity> readTillActivity(
    AppDatabase &database, std::optional<DrawerSession> session, QDateTime now);

// The ledger of the till open now; failures reach the caller.
QCoro::Task<TillLedger> readTillLedger(
    AppDatabase &database, std::optional<DrawerSession> session, QDateTime now);
