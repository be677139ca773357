#pragma once

// The shift screen's reconciliation as a test reads it.

#include "screens/shift_drawer_controller.h"

#include <QStringList>

// "Label: amount" per line, dividers left out.
inline QStringList reconciliationLines(const ShiftDrawerController &screen)
{
    QStringList lines;
    for (const QVariant &line : screen.reconciliation()) {
        const QVariantMap entry = line.toMap();
        if (!entry.value(QStringLiteral("divider")).toBool())
            lines.append(entry.value(QStringLiteral("label")).toString() + QStringLiteral(": ")
                + entry.value(QStringLiteral("amount")).toString());
    }
    return lines;
}
