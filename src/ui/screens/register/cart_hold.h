#pragma once

// Parking a cart as a held sale of the signed-in cashier, from the register or on the way out.

#include "app_state.h"
#include "register_cart_model.h"

#include <QPointer>

// Holds the cart's lines and empties it once they are stored. What the repository refuses, or a
// total too large to record, reaches the caller and leaves the cart as it was. The state outlives
// every screen that asks.
QCoro::Task<> holdCart(AppState &state, QPointer<RegisterCartModel> cart);
