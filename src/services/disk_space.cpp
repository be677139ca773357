/*
 * Measures free space on the database's disk against a configured or size-based threshold and
 * words the result for the cashier and the log.
 */
#include "disk_space.h"

#include "utils/storage_failure.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMegabyte = qint64(1) << 20;

// About 500 sales a day for 30 days, each with its lines, its event and its share of the
// indexes (about 4 KB), with room to spare.
constexpr qint64 kMonthOfSales = 64 * kMegabyte;

} // namespace

qint64 defaultLowDiskThreshold(qint64 databaseBytes)
{
    return databaseBytes + kMonthOfSales;
}

std::optional<DiskSpaceCheck> checkDiskSpace(
    const QString &databasePath, std::optional<qint64> configuredThresholdMb)
{
    // An in-memory database has no file, so there is no disk to measure.
    if (databasePath == ":memory:"_L1)
        return std::nullopt;
    const std::optional<qint64> free = freeBytesAt(databasePath);
    if (!free)
        return std::nullopt;
    // A configured 0 is kept, not replaced by the default. With none configured, a 200 MB database
    // gives 264 MB, and a missing file, size 0, gives 64 MB.
    const qint64 threshold = configuredThresholdMb
        ? *configuredThresholdMb * kMegabyte
        : defaultLowDiskThreshold(QFileInfo(databasePath).size());
    return DiskSpaceCheck{.freeBytes = *free, .warnBelowBytes = threshold};
}

QString lowDiskSpaceNotice(const DiskSpaceCheck &check)
{
    // Integer division drops the fraction: 1.9 MB free reads as 1.
    return u"Only %1 MB free on this terminal's disk. Free some space soon: once the disk is full, "
           "no sale can be recorded."_s.arg(check.freeBytes / kMegabyte);
}

QString lowDiskSpaceDetail(const DiskSpaceCheck &check)
{
    return u"%1 MB free; the warning starts below %2 MB"_s.arg(check.freeBytes / kMegabyte)
        .arg(roundedUpMegabytes(check.warnBelowBytes));
}
