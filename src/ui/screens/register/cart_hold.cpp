/*
 * Builds the held sale before suspending, so the cart must exist at the call, and checks it again
 * after storing because it may be gone.
 */
#include "cart_hold.h"

#include <stdexcept>

QCoro::Task<> holdCart(AppState &state, QPointer<RegisterCartModel> cart)
{
    const std::optional<HoldSaleInput> held
        = cart->heldSale(state.cashier() ? state.cashier()->id : QString(),
            state.drawerSession() ? std::optional(state.drawerSession()->id) : std::nullopt);
    if (!held)
        throw std::runtime_error("The cart's total is too large to hold.");
    co_await state.repository().holdSale(*held);
    if (cart)
        cart->clear();
}
