/*
 * Collects from the database what buildTillLedger needs. readTillActivity reads by drawer session
 * when one is given and by UTC day otherwise, and readTillLedger passes its result straight on to
 * the ledger.
 */
#include "till_activity.h"

#include "data/database.h"
#include "domain/register_catalog.h"

namespace {

// A closed till lists the day from among this many of the latest sales.
constexpr qint64 salesOfTheDayRead = 200;

} // namespace

QCoro::Task<TillActivity> readTillActivity(
    AppDatabase &database, std::optional<DrawerSession> session, QDateTime now)
{
    TillActivity activity;
    activity.currencies = co_await database.allCurrencies();
    activity.baseCurrency = baseCurrencyOf(activity.currencies);
    if (session) {
        // Float and drawer openings belong to a session, so without one they keep TillActivity's
        // initial values.
        activity.openingFloatMinor = session->openingMinor;
        activity.sales = co_await database.salesForDrawerSession(session->id);
        activity.refunds = co_await database.refundsForDrawerSession(session->id);
        activity.drawerOpenedWithoutSale
            = co_await database.drawerOpeningsWithoutSaleCount(session->id);
    } else {
        activity.sales = salesOfUtcDay(co_await database.recentSales(salesOfTheDayRead), now);
        // Uses the same `now` as the sales above, so both lists begin at the same midnight even if
        // the reads straddle it.
        activity.refunds = co_await database.refundsSince(startOfUtcDay(now));
    }
    co_return activity;
}

QCoro::Task<TillLedger> readTillLedger(
    AppDatabase &database, std::optional<DrawerSession> session, QDateTime now)
{
    co_return buildTillLedger(co_await readTillActivity(database, std::move(session), now));
}
