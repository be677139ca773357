/*
 * Awaits the drawer command and then the record, strictly in that order, and returns the
 * DrawerOpening that AppState hands back.
 */
#include "drawer_without_sale.h"

#include "services/cash_drawer.h"
#include "services/pos_settings.h"

QCoro::Task<DrawerOpening> openDrawerWithoutSale(AppState &state, Employee approver, QString reason)
{
    co_await openCashDrawerOnRequest(state.settingsStore().settings());
    co_return co_await state.recordDrawerOpening(std::move(approver), std::move(reason));
}
