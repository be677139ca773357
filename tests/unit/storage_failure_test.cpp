// The one place that tells a storage failure from any other and words it: the SQLite codes a
// disk gives, a file the disk had no room for, and everything else left to its own text.

#include "utils/failure_text.h"
#include "utils/state_error.h"
#include "utils/storage_failure.h"

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Takes the exception by its own type, so the pointer holds an SQLite::Exception, DiskFullError or
// StateError as such and not a copy cut down to a base class.
template <typename E> std::exception_ptr failure(E e)
{
    return std::make_exception_ptr(std::move(e));
}

TEST(StorageFailureTest, EachFailureIsWordedByWhatTheDiskDid)
{
    const QString full = QStringLiteral(
        "The terminal's disk is full. Free some space, then try again. Nothing was recorded.");
    const QString unwritable = QStringLiteral("The terminal could not read or write its disk. "
                                              "Check the disk, then try again. Nothing was "
                                              "recorded.");
    const QString damaged = QStringLiteral("The terminal's database is damaged. Restart the "
                                           "terminal: it sets the damaged file aside and "
                                           "recovers what it can. Nothing was recorded.");
    // An empty problem means the failure is not the disk's, and the text is then the error's own.
    // The two IOERR codes are extended ones, 778 and 1034, that share the low byte 10 of
    // SQLITE_IOERR, so both have to give the same problem. The catalog size is one byte over 30 MB
    // and reads as 31, which pins down rounding up; that sentence also has to come through in
    // place of the general disk-full wording.
    const struct {
        std::exception_ptr failure;
        std::optional<StorageProblem> problem;
        QString text;
    } cases[] = {
        {failure(SQLite::Exception("database or disk is full", SQLITE_FULL)),
            StorageProblem::diskFull, full},
        {failure(SQLite::Exception("disk I/O error", SQLITE_IOERR_WRITE)),
            StorageProblem::unwritable, unwritable},
        {failure(SQLite::Exception("disk I/O error", SQLITE_IOERR_FSYNC)),
            StorageProblem::unwritable, unwritable},
        {failure(SQLite::Exception("database disk image is malformed", SQLITE_CORRUPT)),
            StorageProblem::damaged, damaged},
        {failure(SQLite::Exception("file is not a database", SQLITE_NOTADB)),
            StorageProblem::damaged, damaged},
        {failure(DiskFullError(catalogSpaceSentence(30 * 1024 * 1024 + 1))),
            StorageProblem::diskFull,
            QStringLiteral(
                "There is not enough free disk space for this catalog (about 31 MB needed).")},
        // Not the disk: each keeps the wording it always had.
        {failure(SQLite::Exception("UNIQUE constraint failed: sales.id", SQLITE_CONSTRAINT)),
            std::nullopt, QStringLiteral("UNIQUE constraint failed: sales.id")},
        {failure(StateError("No open till.")), std::nullopt,
            QStringLiteral("Bad state: No open till.")},
    };
    for (const auto &[error, problem, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        // The kind and the wording are asked for separately on the same pointer, so neither call
        // may depend on the other having run.
        EXPECT_EQ(storageProblemOf(error), problem);
        EXPECT_EQ(failureText(error), text);
    }
}

} // namespace
