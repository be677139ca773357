#pragma once

#include <QString>
#include <QUuid>

// A new random (version 4) UUID without braces, for rows and events made on this terminal.
inline QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
