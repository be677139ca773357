/*
 * Copies a till's ledger into the flat report model, leaving the sums to the ledger's own methods.
 * The base currency's drawer fills the main cash fields, and each further drawer currency becomes
 * a row of its own. Card and mobile totals in the main part are in base units, whereas the rows
 * carry amounts in their own currency.
 */
#include "till_report.h"

ShiftReportData tillReport(const TillLedger &ledger, TillReportHeading heading)
{
    // This is the ledger's first cash entry, so the ledger must hold at least one, with the base
    // currency in front.
    const DrawerCash &base = ledger.baseCash();
    ShiftReportData report{.title = std::move(heading.title),
        .sessionId = std::move(heading.sessionId),
        .cashierName = std::move(heading.cashierName),
        .storeName = std::move(heading.storeName),
        .generatedAt = heading.generatedAt,
        .baseCurrency = ledger.baseCurrency,
        .openingFloatMinor = base.floatMinor,
        .cashSalesMinor = base.takenMinor,
        .cardSalesMinor = ledger.card.takenBaseMinor,
        .mobileSalesMinor = ledger.mobile.takenBaseMinor,
        .cashRefundsMinor = base.refundedMinor,
        .cardRefundsMinor = ledger.card.refundedBaseMinor,
        .mobileRefundsMinor = ledger.mobile.refundedBaseMinor,
        .transactionCount = ledger.salesCount,
        .returnCount = ledger.returnsCount,
        .drawerOpenedWithoutSale = ledger.drawerOpenedWithoutSale,
        .netTakingsMinor = ledger.netTakingsBaseMinor(),
        .expectedMinor = base.expectedMinor(),
        .countedMinor = base.countedMinor,
        .varianceMinor = base.varianceMinor()};
    // A currency with no card or mobile takings reads as 0, because value() falls back to a
    // default.
    for (const DrawerCash &other : ledger.otherCash()) {
        report.otherCurrencies.append({.currencyCode = other.currencyCode,
            .cashTakenMinor = other.takenMinor,
            .cashRefundsMinor = other.refundedMinor,
            .cardSalesMinor = ledger.card.takenMinor.value(other.currencyCode),
            .mobileSalesMinor = ledger.mobile.takenMinor.value(other.currencyCode),
            .expectedMinor = other.expectedMinor(),
            .countedMinor = other.countedMinor,
            .varianceMinor = other.varianceMinor()});
    }
    return report;
}
