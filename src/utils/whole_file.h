#pragma once

// Replacing a file the terminal keeps in one piece: the new bytes go to a temporary file beside
// it, which takes the old one's place only once every byte is on the disk.

#include <QByteArray>
#include <QSaveFile>

// Writes `bytes` to `file` (opened, not yet committed) and commits it; false when any step
// fails, and then the old file stays as it was (errorString() says why). The write is flushed
// before the commit: in Qt 6.4 a flush the disk refuses inside commit() goes unreported, and an
// empty file would take the old one's place.
bool writeAndCommit(QSaveFile &file, const QByteArray &bytes);
