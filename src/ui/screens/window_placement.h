#pragma once

// Where the cashier's window goes on start: over the whole screen it opens on, or maximised in
// that screen's free area (a till whose system bar stays in sight) — never larger than the screen.

#include <QWindow>

void showOnItsScreen(QWindow &window, bool windowed);
