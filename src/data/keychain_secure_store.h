#pragma once

// The user's platform keychain: Windows Credential Manager, the macOS Keychain, or the Secret
// Service / KWallet on Linux.

#include "secure_store.h"

class KeychainSecureStore : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Orvane Rurore POS"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};
