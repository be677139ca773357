/*
 * Builds the list afresh on each call; a nameless screen is numbered by position, so second place
 * gives "Screen 2".
 */
#include "screen_names.h"

#include <QGuiApplication>
#include <QScreen>

QStringList screenNames()
{
    QStringList names;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QString name = screen->name();
        names.append(name.isEmpty() ? QStringLiteral("Screen %1").arg(names.size() + 1) : name);
    }
    return names;
}
