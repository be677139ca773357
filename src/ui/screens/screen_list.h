#pragma once

// The screens a customer display may use: every screen the system reports except the one the
// cashier's window is on, so the display never covers the cashier. Tests feed a list of their own.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWindow>

class ScreenList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The system's screens in its order, each by the name the settings store it by.
    virtual QStringList names() const = 0;
    // The name of the screen showing the cashier's window.
    virtual QString cashierScreen() const = 0;
    // Every screen but the cashier's.
    QStringList customerScreens() const;

Q_SIGNALS:
    // A screen came or went, or the cashier's window moved to another one.
    void changed();
};

// The system's screens. Each goes by the name the system gives it; one it leaves unnamed (some
// platforms do) is "Screen N", so it can still be chosen and told apart. Until the cashier's
// window is known, the primary screen is taken for the cashier's.
class SystemScreenList : public ScreenList
{
    Q_OBJECT
public:
    static SystemScreenList &instance();

    QStringList names() const override;
    QString cashierScreen() const override;
    void setCashierWindow(QWindow *window);

private:
    SystemScreenList();

    QPointer<QWindow> m_cashierWindow;
    QMetaObject::Connection m_windowWatch;
};
