#include "theme_brightness.h"

#include <QGuiApplication>
#include <QPalette>

bool isDarkInUse(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::dark:
        return true;
    case ThemeMode::light:
        return false;
    case ThemeMode::system:
        break;
    }
    // Qt 6.4 has no colour-scheme query; a dark desktop has a dark window colour.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}
