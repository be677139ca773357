#pragma once

// A disk that can run out of room, as SQLite meets it. Installed as SQLite's default file layer,
// it passes everything through until it is made full; then a write that would make any file
// longer (the database, or the journal it needs before changing anything) fails with
// SQLITE_FULL, as the operating system's "no space left on device" does, while reads, writes
// inside a file and deletions go on. PRAGMA max_page_count cannot stand in for it: a small sale
// fits in room its pages already have, so it would not be refused.
//
//     FullDiskVfs::install();          // before the connection under test opens
//     FullDiskVfs::setFull(true);      // every growing write is refused from here on
//     FullDiskVfs::setFull(false);     // space freed

#include <sqlite3.h>

#include <atomic>
#include <cstring>

class FullDiskVfs
{
public:
    static void install()
    {
        static const bool installed = [] {
            sqlite3_initialize();
            sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
            static sqlite3_vfs shim;
            std::memcpy(&shim, real, sizeof shim);
            shim.pNext = nullptr;
            shim.zName = "orvane-full-disk";
            shim.pAppData = real;
            shim.szOsFile = int(sizeof(File)) + real->szOsFile;
            shim.xOpen = &open;
            return sqlite3_vfs_register(&shim, 1) == SQLITE_OK;
        }();
        (void)installed;
    }

    static void setFull(bool full) { fullFlag().store(full); }
    static bool full() { return fullFlag().load(); }

private:
    // The real file follows this header in the memory SQLite gives each open file.
    struct File {
        sqlite3_file base;
        sqlite3_file *real;
    };

    static std::atomic<bool> &fullFlag()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }

    static sqlite3_file *real(sqlite3_file *file) { return reinterpret_cast<File *>(file)->real; }
    static const sqlite3_io_methods &io(sqlite3_file *file) { return *real(file)->pMethods; }

    static int open(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *out)
    {
        auto *shimFile = reinterpret_cast<File *>(file);
        shimFile->real = reinterpret_cast<sqlite3_file *>(shimFile + 1);
        auto *realVfs = static_cast<sqlite3_vfs *>(vfs->pAppData);
        const int rc = realVfs->xOpen(realVfs, name, shimFile->real, flags, out);
        shimFile->base.pMethods = shimFile->real->pMethods ? &methods() : nullptr;
        return rc;
    }

    static int write(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
    {
        sqlite3_int64 size = 0;
        if (full() && io(file).xFileSize(real(file), &size) == SQLITE_OK && offset + amount > size)
            return SQLITE_FULL;
        return io(file).xWrite(real(file), data, amount, offset);
    }

    static const sqlite3_io_methods &methods()
    {
        static const sqlite3_io_methods shim = {
            3,
            [](sqlite3_file *f) {
                const int rc = io(f).xClose(real(f));
                f->pMethods = nullptr;
                return rc;
            },
            [](sqlite3_file *f, void *data, int amount, sqlite3_int64 offset) {
                return io(f).xRead(real(f), data, amount, offset);
            },
            &write,
            [](sqlite3_file *f, sqlite3_int64 size) { return io(f).xTruncate(real(f), size); },
            [](sqlite3_file *f, int flags) { return io(f).xSync(real(f), flags); },
            [](sqlite3_file *f, sqlite3_int64 *size) { return io(f).xFileSize(real(f), size); },
            [](sqlite3_file *f, int lock) { return io(f).xLock(real(f), lock); },
            [](sqlite3_file *f, int lock) { return io(f).xUnlock(real(f), lock); },
            [](sqlite3_file *f, int *out) { return io(f).xCheckReservedLock(real(f), out); },
            [](sqlite3_file *f, int op, void *arg) { return io(f).xFileControl(real(f), op, arg); },
            [](sqlite3_file *f) { return io(f).xSectorSize(real(f)); },
            [](sqlite3_file *f) { return io(f).xDeviceCharacteristics(real(f)); },
            [](sqlite3_file *f, int page, int size, int extend, void volatile **out) {
                return io(f).xShmMap(real(f), page, size, extend, out);
            },
            [](sqlite3_file *f, int offset, int n, int flags) {
                return io(f).xShmLock(real(f), offset, n, flags);
            },
            [](sqlite3_file *f) { io(f).xShmBarrier(real(f)); },
            [](sqlite3_file *f, int deleteFlag) { return io(f).xShmUnmap(real(f), deleteFlag); },
            [](sqlite3_file *f, sqlite3_int64 offset, int amount, void **out) {
                // Memory-mapped reads are off by default; without them there is nothing to map.
                if (io(f).iVersion < 3) {
                    *out = nullptr;
                    return SQLITE_OK;
                }
                return io(f).xFetch(real(f), offset, amount, out);
            },
            [](sqlite3_file *f, sqlite3_int64 offset, void *page) {
                return io(f).iVersion < 3 ? SQLITE_OK : io(f).xUnfetch(real(f), offset, page);
            },
        };
        return shim;
    }
};
