#pragma once

// Free space on the disk that holds the terminal's database, and whether it is low enough to
// warn about before a sale finds the disk full.

#include <QString>

#include <optional>

struct DiskSpaceCheck {
    qint64 freeBytes = 0;
    qint64 warnBelowBytes = 0;

    bool low() const { return freeBytes < warnBelowBytes; }
};

// Room for the database to be written over once more (a catalog refresh keeps the old catalog
// in its journal until the new one is in) and for a month of a busy counter's sales.
qint64 defaultLowDiskThreshold(qint64 databaseBytes);

// Free space where `databasePath` lives, against the configured threshold in megabytes, else
// the default for the database's size; none when the free space cannot be told.
std::optional<DiskSpaceCheck> checkDiskSpace(
    const QString &databasePath, std::optional<qint64> configuredThresholdMb);

// What the cashier reads: how much is left and what happens when it runs out.
QString lowDiskSpaceNotice(const DiskSpaceCheck &check);
// The Activity log's detail: the free space and the threshold.
QString lowDiskSpaceDetail(const DiskSpaceCheck &check);
