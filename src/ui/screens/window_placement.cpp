#include "window_placement.h"

#include <QScreen>

void showOnItsScreen(QWindow &window, bool windowed)
{
    const QScreen *screen = window.screen();
    const QRect area = windowed ? screen->availableGeometry() : screen->geometry();
    // A screen smaller than the window's least size still gets all of the window.
    window.setMinimumSize(window.minimumSize().boundedTo(area.size()));
    // Without a window manager (a bare X server) the state is a wish nobody grants; the
    // geometry makes it so all the same.
    window.setGeometry(area);
    if (windowed)
        window.showMaximized();
    else
        window.showFullScreen();
}
