#include "file_secure_store.h"

#include "utils/storage_failure.h"
#include "utils/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

FileSecureStore::FileSecureStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString FileSecureStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/credentials.json");
}

// The file is small and local: plain blocking access is quicker than a thread hop, and it keeps
// each read-modify-write free of interleaving.
QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key)
{
    const QJsonValue value = load().value(key);
    if (!value.isString())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<> FileSecureStore::write(QString key, QString value)
{
    QJsonObject values = load();
    values.insert(key, value);
    store(values);
    co_return;
}

QCoro::Task<> FileSecureStore::remove(QString key)
{
    QJsonObject values = load();
    if (!values.contains(key))
        co_return;
    values.remove(key);
    store(values);
}

QJsonObject FileSecureStore::load() const
{
    QFile file(m_filePath);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw SecureStoreError(QStringLiteral("Could not read the credentials file %1: %2")
                                   .arg(m_filePath, file.errorString()));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        // Writes are atomic, so only outside hands damage the file. Starting over lets the
        // terminal be activated again instead of failing on every start.
        qWarning("The credentials file %s is damaged and is ignored.", qUtf8Printable(m_filePath));
        return {};
    }
    return document.object();
}

void FileSecureStore::store(const QJsonObject &values) const
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    // Owner-only before the first byte goes in: the temporary file is created with the
    // default mode, or the old file's mode.
    const bool saved = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && writeAndCommit(file, QJsonDocument(values).toJson(QJsonDocument::Compact));
    if (!saved) {
        throwIfDiskFull(m_filePath);
        throw SecureStoreError(QStringLiteral("Could not save the credentials file %1: %2")
                                   .arg(m_filePath, file.errorString()));
    }
}
