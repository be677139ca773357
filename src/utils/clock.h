#pragma once

#include <QDateTime>

#include <functional>

// The current time, as a seam: tests hand in a clock that returns the moment they need.
using Clock = std::function<QDateTime()>;

inline QDateTime systemClock()
{
    return QDateTime::currentDateTimeUtc();
}
