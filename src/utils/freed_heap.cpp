#include "freed_heap.h"

#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int kSettleMs = 500;
constexpr int kLargeBlockBytes = 256 * 1024;

} // namespace

void returnLargeBlocksWhenFreed()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes); // a threshold set stays put
#endif
}

void releaseFreedHeap()
{
#ifdef __GLIBC__
    malloc_trim(0); // every arena's free pages, not only the top of the main heap
#endif
}

void releaseFreedHeapSoon()
{
    static QTimer *const pending = [] {
        auto *timer = new QTimer; // lives as long as the process
        timer->setSingleShot(true);
        timer->setInterval(kSettleMs);
        QObject::connect(timer, &QTimer::timeout, &releaseFreedHeap);
        return timer;
    }();
    pending->start(); // from the latest request: a run of them is one piece of work
}
