#pragma once

// Failures of the terminal's own storage (its database and the files it keeps), told apart from
// every other failure in this one place, so that every screen names them alike: a full disk
// reads as a full disk whichever write found it.

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

enum class StorageProblem {
    diskFull, // no room left for the write
    unwritable, // the disk refused a read or a write (an I/O error)
    damaged, // the database file is not a sound database any more
};

// A file the terminal keeps could not be written because its disk is full. what() is the
// sentence for the user.
class DiskFullError : public std::runtime_error
{
public:
    explicit DiskFullError(const QString &sentence);
};

// What kind of storage failure this is; none for any other failure.
std::optional<StorageProblem> storageProblemOf(const std::exception_ptr &failure);

// The sentence for a storage failure; none for any other failure. A database write that fails
// is rolled back whole, so a database failure's sentence also says that nothing was recorded.
std::optional<QString> storageFailureText(const std::exception_ptr &failure);

// For a writer whose write to `path` has just failed: throws DiskFullError when the disk holding
// it has less room than `bytesWanted` (and a little over), and returns otherwise, so that the
// writer reports its own failure.
void throwIfDiskFull(const QString &path, qint64 bytesWanted = 0);

// The free space on the disk holding `path` (a file or folder, existing or not); none when it
// cannot be told.
std::optional<qint64> freeBytesAt(const QString &path);

// "There is not enough free disk space for this catalog (about N MB needed)."
QString catalogSpaceSentence(qint64 bytesNeeded);

// Whole megabytes, rounded up, for sentences about disk space.
qint64 roundedUpMegabytes(qint64 bytes);
