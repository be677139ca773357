#pragma once

#include <QDateTime>
#include <QString>

// ISO 8601 in UTC with milliseconds and a "Z", as the back office reads event times.
inline QString isoUtc(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}
