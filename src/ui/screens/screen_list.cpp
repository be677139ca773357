/*
 * Names the connected screens and tells the cashier's from those left for customers. Screen
 * changes and moves of the cashier window all end in one signal, after which the names are read
 * afresh. The first use needs an existing QGuiApplication.
 */
#include "screen_list.h"

#include <QGuiApplication>
#include <QScreen>

QStringList ScreenList::customerScreens() const
{
    QStringList screens = names();
    screens.removeAll(cashierScreen());
    return screens;
}

SystemScreenList &SystemScreenList::instance()
{
    static SystemScreenList *screens = new SystemScreenList; // lives as long as the application
    return *screens;
}

SystemScreenList::SystemScreenList()
    : ScreenList(qApp)
{
    connect(qApp, &QGuiApplication::screenAdded, this, &ScreenList::changed);
    connect(qApp, &QGuiApplication::screenRemoved, this, &ScreenList::changed);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &ScreenList::changed);
}

QStringList SystemScreenList::names() const
{
    QStringList names;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QString name = screen->name();
        // Numbered by position: a nameless second screen becomes "Screen 2".
        names.append(name.isEmpty() ? QStringLiteral("Screen %1").arg(names.size() + 1) : name);
    }
    return names;
}

QString SystemScreenList::cashierScreen() const
{
    QScreen *shown = m_cashierWindow && m_cashierWindow->screen()
        ? m_cashierWindow->screen()
        : QGuiApplication::primaryScreen();
    // Relies on names() keeping the order of screens(); a screen not found gives index -1 and so
    // an empty name.
    return names().value(int(QGuiApplication::screens().indexOf(shown)));
}

void SystemScreenList::setCashierWindow(QWindow *window)
{
    if (window == m_cashierWindow)
        return;
    // Otherwise moves of the former window would still be signalled.
    disconnect(m_windowWatch);
    m_cashierWindow = window;
    if (window)
        m_windowWatch = connect(window, &QWindow::screenChanged, this, &ScreenList::changed);
    Q_EMIT changed();
}
