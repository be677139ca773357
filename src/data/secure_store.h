#pragma once

// Secure storage of short secrets (tokens, ids) as text under string keys, for the current user.
// Every backend is asynchronous because the platform keychains are.

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class FileSecureStore;

// A storage failure. Its text names the key and the cause, never a stored value.
class SecureStoreError : public std::runtime_error
{
public:
    explicit SecureStoreError(const QString &message);
};

// The backend does not exist on this machine (no keychain service), as opposed to one that
// exists and failed.
class SecureStoreUnavailable : public SecureStoreError
{
public:
    using SecureStoreError::SecureStoreError;
};

class SecureStore
{
public:
    virtual ~SecureStore() = default;

    // std::nullopt when the key is absent.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an absent key is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Keeps values in memory, for tests. Answers through the event loop like a real keychain, so
// callers that forget to await are caught.
class MemorySecureStore : public SecureStore
{
public:
    explicit MemorySecureStore(QHash<QString, QString> values = {});

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    const QHash<QString, QString> &values() const { return m_values; }

private:
    QHash<QString, QString> m_values;
};

// Uses the keychain unless its first answer says there is none; then, with one warning, the
// owner-only file for the rest of the process. Once the keychain has answered, its failures
// reach the caller: falling back then would hide credentials saved in the keychain.
class FallbackSecureStore : public SecureStore
{
public:
    FallbackSecureStore(
        std::unique_ptr<SecureStore> keychain, std::unique_ptr<FileSecureStore> file);
    ~FallbackSecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    enum class Backend { Undecided, Keychain, File };

    template <typename T, typename Operation> QCoro::Task<T> route(Operation operation);
    void keychainAnswered();
    void useFile(const SecureStoreUnavailable &reason);

    std::unique_ptr<SecureStore> m_keychain;
    std::unique_ptr<FileSecureStore> m_file;
    Backend m_backend = Backend::Undecided;
};

// The user's keychain, falling back to an owner-only file where no keychain service runs.
std::unique_ptr<SecureStore> createPlatformSecureStore();
