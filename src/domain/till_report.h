#pragma once

// The X- and Z-report of a till, taken from its ledger.

#include "domain/till_ledger.h"
#include "services/receipt_models.h"

struct TillReportHeading {
    QString title; // "X-Report" or "Z-Report"
    QString sessionId;
    QString cashierName;
    QString storeName;
    QDateTime generatedAt;
};

// Expected cash always (so far, on an X-report); counted and variance once the ledger has them.
ShiftReportData tillReport(const TillLedger &ledger, TillReportHeading heading);
