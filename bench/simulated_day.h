#pragma once

// A cashier's day on the register's real window, driven as the cashier and the scanner drive it:
// clicks on the window's controls, scans typed as a keyboard-wedge scanner types them.

#include <QQuickWindow>

#include <optional>

struct Terminal;

// The terminal's resident memory at the register after the 100th sale and after the last one.
struct DayMemory {
    double afterSale100Mb = 0;
    double afterLastSaleMb = 0;
};

// From a cashier signed in at the register: the till opened, 1,000 sales of scanned goods paid
// by cash, card or both, 50 of them returned with a supervisor's PIN, carts held and recalled,
// the other sections visited, an X-Report mid-day and the shift closed with a Z-Report at the
// end. None after printing what went wrong.
std::optional<DayMemory> simulateDay(QQuickWindow &window, Terminal &terminal);
