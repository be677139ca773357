/*
 * Holds the terminal's and the manager's credentials in memory and mirrors them in a SecureStore
 * under fixed keys. Loading fills the members from the store; saving and clearing change members
 * first and then the stored keys, one awaited call at a time. The manager's pair can be saved and
 * cleared separately from the terminal's.
 */
#include "session.h"

namespace {

// These strings are the names under which values were saved; changing one makes load miss what is
// already stored.
const QString terminalTokenKey = QStringLiteral("orvane.terminalToken");
const QString tenantIdKey = QStringLiteral("orvane.tenantId");
const QString branchIdKey = QStringLiteral("orvane.branchId");
const QString terminalIdKey = QStringLiteral("orvane.terminalId");
const QString storeNameKey = QStringLiteral("orvane.storeName");
const QString companyNameKey = QStringLiteral("orvane.companyName");
const QString managerTokenKey = QStringLiteral("orvane.managerToken");
const QString managerNameKey = QStringLiteral("orvane.managerName");

} // namespace

TerminalSession::TerminalSession(std::unique_ptr<SecureStore> store)
    : m_store(std::move(store))
{
}

QCoro::Task<> TerminalSession::load()
{
    // An absent key leaves its member empty, so a fresh terminal loads without error. If a read
    // throws, the members after it keep their previous values.
    m_terminalToken = co_await m_store->read(terminalTokenKey);
    m_branchId = co_await m_store->read(branchIdKey);
    m_terminalId = co_await m_store->read(terminalIdKey);
    m_storeName = co_await m_store->read(storeNameKey);
    m_companyName = co_await m_store->read(companyNameKey);
    m_managerToken = co_await m_store->read(managerTokenKey);
    m_managerName = co_await m_store->read(managerNameKey);
}

QCoro::Task<> TerminalSession::save(TerminalCredentials in)
{
    // Members are set before the first wait, so code running during the writes already sees the
    // new credentials. A write that throws does not undo them.
    m_terminalToken = in.terminalToken;
    m_branchId = in.branchId;
    m_terminalId = in.terminalId;
    m_storeName = in.storeName;
    m_companyName = in.companyName;

    co_await m_store->write(terminalTokenKey, in.terminalToken);
    co_await m_store->write(tenantIdKey, in.tenantId);
    co_await m_store->write(branchIdKey, in.branchId);
    co_await m_store->write(terminalIdKey, in.terminalId);
    if (in.storeName)
        co_await m_store->write(storeNameKey, *in.storeName);
    if (in.companyName)
        co_await m_store->write(companyNameKey, *in.companyName);
}

QCoro::Task<> TerminalSession::saveManager(QString token, std::optional<QString> displayName)
{
    m_managerToken = token;
    m_managerName = displayName;

    co_await m_store->write(managerTokenKey, token);
    if (displayName)
        co_await m_store->write(managerNameKey, *displayName);
}

QCoro::Task<> TerminalSession::clearManager()
{
    // Only the manager's pair is dropped; the terminal stays signed in.
    m_managerToken.reset();
    m_managerName.reset();

    co_await m_store->remove(managerTokenKey);
    co_await m_store->remove(managerNameKey);
}

QCoro::Task<> TerminalSession::clear()
{
    m_terminalToken.reset();
    m_branchId.reset();
    m_terminalId.reset();
    m_storeName.reset();
    m_companyName.reset();

    // Removing an absent key is no error, so this also works when no names were ever saved.
    co_await m_store->remove(terminalTokenKey);
    co_await m_store->remove(tenantIdKey);
    co_await m_store->remove(branchIdKey);
    co_await m_store->remove(terminalIdKey);
    co_await m_store->remove(storeNameKey);
    co_await m_store->remove(companyNameKey);
    // Clearing the terminal ends the manager's sign-in as well.
    co_await clearManager();
}
