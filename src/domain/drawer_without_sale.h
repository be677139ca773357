#pragma once

// Opening the cash drawer without a sale, as the terminal does it whatever screen is shown:
// the drawer opened through the printer, then the opening kept with who asked, who approved,
// when and why.

#include "app_state.h"

// A printer that cannot open the drawer throws before anything is kept: a drawer that stayed
// shut is no opening. The state outlasts any screen that asked.
QCoro::Task<DrawerOpening> openDrawerWithoutSale(
    AppState &state, Employee approver, QString reason);
