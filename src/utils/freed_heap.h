#pragma once

// The C library keeps the heap a piece of work freed, resident, for allocations to come. Over a
// day of sales the interface's churn (screens made and dropped, pages of products read, receipts
// laid out) leaves ever more of it scattered between live blocks: the terminal grew by some
// 20 MB every 100 sales while what it held stayed flat. Handing the free pages back once such
// work is done keeps the terminal at the size of what it holds.

// Blocks of 256 KiB and more (images, receipt pages, query results) get pages of their own, given
// back as each is freed. Left to itself, glibc raises that threshold after freeing such a block,
// up to 32 MiB, and then serves the next ones from the heap, where they push its top up and stay
// resident once freed. Called once at start.
void returnLargeBlocksWhenFreed();

// Hands the freed heap back to the system now.
void releaseFreedHeap();

// The same once the current piece of work has settled (its deferred deletions run): half a second
// after the latest request, so that a run of them comes to one release. Main thread only.
void releaseFreedHeapSoon();
