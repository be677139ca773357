#pragma once

// The benchmark's own resident memory, from /proc/self/status (Linux), for the memory budgets.

// releaseFreedHeap() gives the heap that earlier work freed back to the system, so that a peak
// measured next counts what the measured work allocates instead of hiding it in memory already
// resident.
#include "utils/freed_heap.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>

// A line of /proc/self/status such as VmRSS or VmHWM (the peak since the last reset), in MB.
inline double statusMegabytes(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

inline double residentMegabytes()
{
    return statusMegabytes("VmRSS");
}

// Starts the peak (VmHWM) again from the memory resident now.
inline void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        std::fprintf(stderr, "the peak memory cannot be reset: it counts from the start\n");
}
