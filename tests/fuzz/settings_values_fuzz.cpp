// The terminal's preferences file as the user's disk holds it, read into its settings.

#include "services/pos_settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir folder;
    static qint64 written = 0;
    // A new name each time: Qt keeps a file it has read in a cache until it sees it change.
    const QString path = folder.filePath(QStringLiteral("settings-%1.ini").arg(++written));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            __builtin_trap();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    dropSerializedValues(path);
    {
        const QSettings stored(path, QSettings::IniFormat);
        readTerminalSettings(stored);
        readThemeMode(stored);
    }
    QFile::remove(path);
    return 0;
}
