/*
 * Implements the in-memory store and the store that chooses between the system keychain and a
 * file. The choosing store passes read, write and remove through one routine, which tries the
 * keychain first and moves to the file only if the keychain is reported missing before it has ever
 * answered. The choice is kept in one field, starts undecided and, once made, does not change for
 * the life of the object.
 */
#include "secure_store.h"

#include "file_secure_store.h"
#include "keychain_secure_store.h"

#include <QCoroTimer>
#include <QtGlobal>

#include <chrono>
#include <type_traits>

using namespace std::chrono_literals;

SecureStoreError::SecureStoreError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

MemorySecureStore::MemorySecureStore(QHash<QString, QString> values)
    : m_values(std::move(values))
{
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    co_await QCoro::sleepFor(0ms);
    // Looked up after the wait, so the result includes writes finished meanwhile and no iterator
    // is held across a suspension.
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    co_await QCoro::sleepFor(0ms);
    m_values.insert(key, value);
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    co_await QCoro::sleepFor(0ms);
    m_values.remove(key);
}

FallbackSecureStore::FallbackSecureStore(
    std::unique_ptr<SecureStore> keychain, std::unique_ptr<FileSecureStore> file)
    : m_keychain(std::move(keychain))
    , m_file(std::move(file))
{
}

// Defined here because the header only forward-declares FileSecureStore, and unique_ptr needs the
// complete type to delete it.
FallbackSecureStore::~FallbackSecureStore() = default;

QCoro::Task<std::optional<QString>> FallbackSecureStore::read(QString key)
{
    // Not a coroutine itself: it hands back route's task, so the lambda captures the key by copy
    // to outlive this call.
    return route<std::optional<QString>>([key](SecureStore &store) { return store.read(key); });
}

QCoro::Task<> FallbackSecureStore::write(QString key, QString value)
{
    return route<void>([key, value](SecureStore &store) { return store.write(key, value); });
}

QCoro::Task<> FallbackSecureStore::remove(QString key)
{
    return route<void>([key](SecureStore &store) { return store.remove(key); });
}

// `operation` only starts a task on the store it is given; the task holds its own copies of the
// arguments, so nothing dangles across the waits.
template <typename T, typename Operation>
QCoro::Task<T> FallbackSecureStore::route(Operation operation)
{
    // An undecided store tries the keychain as well; that attempt is what settles the choice.
    if (m_backend != Backend::File) {
        try {
            // A void result cannot be held in a variable, hence the two branches.
            if constexpr (std::is_void_v<T>) {
                co_await operation(*m_keychain);
                keychainAnswered();
                co_return;
            } else {
                T result = co_await operation(*m_keychain);
                keychainAnswered();
                co_return result;
            }
        } catch (const SecureStoreUnavailable &reason) {
            // Read again after the wait: an overlapping call may have had its answer meanwhile,
            // and then this failure goes to the caller. This handler must stay ahead of the one
            // for the base class SecureStoreError, which would otherwise catch it.
            if (m_backend == Backend::Keychain)
                throw;
            useFile(reason);
        } catch (const SecureStoreError &) {
            // The keychain exists and refused this one call (say, the user denied access).
            keychainAnswered();
            throw;
        }
    }
    // Reached when the file was already chosen or has just been. The retry sits outside the
    // handler because C++ forbids co_await inside one.
    co_return co_await operation(*m_file);
}

void FallbackSecureStore::keychainAnswered()
{
    // Only an undecided store changes, so a late keychain answer cannot undo a switch to the file.
    if (m_backend == Backend::Undecided)
        m_backend = Backend::Keychain;
}

void FallbackSecureStore::useFile(const SecureStoreUnavailable &reason)
{
    // Calls that overlapped the first answer may all land here; warn only once.
    if (m_backend == Backend::File)
        return;
    m_backend = Backend::File;
    qWarning("No system keychain is available (%s); terminal credentials are kept in the "
             "owner-only file %s instead.",
        reason.what(), qUtf8Printable(m_file->filePath()));
}

std::unique_ptr<SecureStore> createPlatformSecureStore()
{
    return std::make_unique<FallbackSecureStore>(
        std::make_unique<KeychainSecureStore>(), std::make_unique<FileSecureStore>());
}
