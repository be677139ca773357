/*
 * Sorts a caught exception into full disk, unwritable disk or damaged database, and words it for
 * the user. SQLite errors are sorted by their result code, while a failed file write becomes a
 * DiskFullError only when throwIfDiskFull measures too little free space. That error takes its
 * sentence from the same switch as the database failures. An exception of another kind gives
 * nullopt, leaving the caller to report it.
 */
#include "storage_failure.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A write that failed with less than this left beside what it wanted was refused for room, not
// for some other reason.
constexpr qint64 kFullMargin = qint64(1) << 20;

std::optional<StorageProblem> sqliteProblem(const SQLite::Exception &e)
{
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff is 10, SQLITE_IOERR.
    switch (e.getErrorCode() & 0xff) {
    case SQLITE_FULL:
        return StorageProblem::diskFull;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return StorageProblem::unwritable;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return StorageProblem::damaged;
    default:
        return std::nullopt;
    }
}

QString sentenceFor(StorageProblem problem)
{
    switch (problem) {
    case StorageProblem::diskFull:
        return u"The terminal's disk is full. Free some space, then try again."_s;
    case StorageProblem::unwritable:
        return u"The terminal could not read or write its disk. Check the disk, then try again."_s;
    case StorageProblem::damaged:
        return u"The terminal's database is damaged. Restart the terminal: it sets the damaged "
               "file aside and recovers what it can."_s;
    }
    return {};
}

} // namespace

DiskFullError::DiskFullError(const QString &sentence)
    : std::runtime_error(sentence.toStdString())
{
}

std::optional<StorageProblem> storageProblemOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SQLite::Exception &e) {
        return sqliteProblem(e);
    } catch (const DiskFullError &) {
        return StorageProblem::diskFull;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> storageFailureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SQLite::Exception &e) {
        const std::optional<StorageProblem> problem = sqliteProblem(e);
        if (!problem)
            return std::nullopt;
        // Only database failures get this ending; a DiskFullError's text is returned as it was
        // built.
        return sentenceFor(*problem) + u" Nothing was recorded."_s;
    } catch (const DiskFullError &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<qint64> freeBytesAt(const QString &path)
{
    // The nearest folder that exists: the file itself may be what could not be created.
    QFileInfo existing(path);
    // Climbs one folder at a time: for /a/b/c.db with only /a present, the volume holding /a is
    // asked.
    while (!existing.exists() && !existing.isRoot()) {
        const QString parent = existing.absolutePath();
        // A path that is its own parent would keep the loop going forever.
        if (parent == existing.absoluteFilePath())
            break;
        existing = QFileInfo(parent);
    }
    const QStorageInfo volume(existing.absoluteFilePath());
    if (!volume.isValid() || !volume.isReady())
        return std::nullopt;
    return volume.bytesAvailable();
}

void throwIfDiskFull(const QString &path, qint64 bytesWanted)
{
    const std::optional<qint64> free = freeBytesAt(path);
    // Unknown free space does not count as full. With bytesWanted 0 this throws below 1,048,576
    // available bytes.
    if (free && *free < bytesWanted + kFullMargin)
        throw DiskFullError(sentenceFor(StorageProblem::diskFull));
}

qint64 roundedUpMegabytes(qint64 bytes)
{
    // As the file manager of the terminal's system counts them.
    constexpr qint64 megabyte = qint64(1) << 20;
    // Adding megabyte - 1 rounds the division up: 1,048,577 bytes give 2. For 0 bytes the division
    // gives 0, which the minimum lifts to 1.
    return std::max<qint64>(1, (bytes + megabyte - 1) / megabyte);
}

QString catalogSpaceSentence(qint64 bytesNeeded)
{
    return u"There is not enough free disk space for this catalog (about %1 MB needed)."_s.arg(
        roundedUpMegabytes(bytesNeeded));
}
