#pragma once

// Included by the tests built into orvane_two_screen_ui_tests: the off-screen platform then
// reports a second screen beside the cashier's (two_screens.json). Set before main() creates the
// application, which reads it.

#include <QByteArray>

#ifndef ORVANE_TWO_SCREENS_FILE
#error "build this test into orvane_two_screen_ui_tests"
#endif

inline const bool kTwoScreens = qputenv("ORVANE_TEST_SCREENS", ORVANE_TWO_SCREENS_FILE);
