#pragma once

// Included by a test whose target asks for TWO_SCREENS: the off-screen platform then reports a
// second screen beside the cashier's (two_screens.json). Set before main() creates the
// application, which reads it.

#include <QByteArray>

#ifndef ORVANE_TWO_SCREENS_FILE
#error "declare the test with orvane_ui_test(... TWO_SCREENS)"
#endif

inline const bool kTwoScreens = qputenv("ORVANE_TEST_SCREENS", ORVANE_TWO_SCREENS_FILE);
