#pragma once

// Credentials in a JSON file that only its owner may read or write, for machines without a
// keychain service (a bare Linux session). Each change replaces the whole file atomically.

#include "secure_store.h"

#include <QJsonObject>

class FileSecureStore : public SecureStore
{
public:
    explicit FileSecureStore(QString filePath = defaultFilePath());

    // "credentials.json" in the user's application data folder.
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QJsonObject load() const;
    void store(const QJsonObject &values) const;

    QString m_filePath;
};
