#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>

// The current time, as a seam: tests hand in a clock that returns the moment they need.
using Clock = std::function<QDateTime()>;

inline QDateTime systemClock()
{
    return QDateTime::currentDateTimeUtc();
}

// Time that only moves forward, whatever is done to the wall clock: for measuring how long
// something lasts. A seam as well.
using SteadyTime = std::chrono::steady_clock::time_point;
using SteadyClock = std::function<SteadyTime()>;

inline SteadyTime steadyClock()
{
    return std::chrono::steady_clock::now();
}
