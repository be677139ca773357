#pragma once

// Screens a test plugs in and out, the cashier's window on the first of them.

#include "screens/screen_list.h"

class FakeScreenList : public ScreenList
{
public:
    explicit FakeScreenList(QStringList names)
        : m_names(std::move(names))
    {
    }

    QStringList names() const override { return m_names; }
    QString cashierScreen() const override { return m_names.value(0); }

    void plug(const QString &name)
    {
        m_names.append(name);
        Q_EMIT changed();
    }
    void unplug(const QString &name)
    {
        m_names.removeAll(name);
        Q_EMIT changed();
    }

private:
    QStringList m_names;
};
