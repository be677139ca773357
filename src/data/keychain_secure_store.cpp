#include "keychain_secure_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace {

// Starts the job and returns the wait for its end. The job lives in the awaiting coroutine's
// frame (auto-delete off), so it can neither be deleted under the wait nor leak.
QCoro::Task<QKeychain::Job *> finished(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.start(); // queued, so the wait is connected before the job can finish
    return qCoro(&job, &QKeychain::Job::finished);
}

// The answers of a machine without a keychain service; a bare Linux session gives OtherError
// within milliseconds.
bool meansNoKeychain(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError;
}

void throwOnError(const QKeychain::Job &job, const QString &action)
{
    if (job.error() == QKeychain::NoError)
        return;
    const QString message
        = QStringLiteral("Could not %1 \"%2\" in the system keychain: %3 (code %4)")
              .arg(action, job.key(), job.errorString())
              .arg(int(job.error()));
    if (meansNoKeychain(job.error()))
        throw SecureStoreUnavailable(message);
    throw SecureStoreError(message);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await finished(job);
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    throwOnError(job, QStringLiteral("read"));
    co_return job.textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    co_await finished(job);
    throwOnError(job, QStringLiteral("save"));
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    co_await finished(job);
    if (job.error() == QKeychain::EntryNotFound)
        co_return;
    throwOnError(job, QStringLiteral("remove"));
}
