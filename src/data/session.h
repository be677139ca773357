#pragma once

// The enrolled terminal's credentials and identity, and the signed-in branch manager's token,
// kept in secure storage with a copy in memory for synchronous reads.

#include "secure_store.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// The names have initialisers so that callers may leave them out without a warning.
struct TerminalCredentials {
    QString branchId;
    std::optional<QString> companyName = std::nullopt;
    std::optional<QString> storeName = std::nullopt;
    QString tenantId;
    QString terminalId;
    QString terminalToken;
};

// The in-memory values are written before storage is touched, so readers see the new
// credentials at once; storage failures reach the caller.
class TerminalSession
{
public:
    explicit TerminalSession(std::unique_ptr<SecureStore> store = createPlatformSecureStore());

    TerminalSession(const TerminalSession &) = delete;
    TerminalSession &operator=(const TerminalSession &) = delete;

    QCoro::Task<> load();
    // A store or company name not given leaves the stored one in place (it returns with the
    // next load) while the in-memory value becomes none.
    QCoro::Task<> save(TerminalCredentials in);
    QCoro::Task<> saveManager(QString token, std::optional<QString> displayName = std::nullopt);
    QCoro::Task<> clearManager();
    // Forgets the terminal and the manager alike.
    QCoro::Task<> clear();

    const std::optional<QString> &terminalToken() const { return m_terminalToken; }
    const std::optional<QString> &branchId() const { return m_branchId; }
    const std::optional<QString> &terminalId() const { return m_terminalId; }
    const std::optional<QString> &storeName() const { return m_storeName; }
    const std::optional<QString> &companyName() const { return m_companyName; }
    const std::optional<QString> &managerToken() const { return m_managerToken; }
    const std::optional<QString> &managerName() const { return m_managerName; }

    // An empty stored token counts as none.
    bool isActivated() const { return m_terminalToken && !m_terminalToken->isEmpty(); }
    bool hasManagerSession() const { return m_managerToken && !m_managerToken->isEmpty(); }

private:
    std::unique_ptr<SecureStore> m_store;
    std::optional<QString> m_terminalToken;
    std::optional<QString> m_branchId;
    std::optional<QString> m_terminalId;
    std::optional<QString> m_storeName;
    std::optional<QString> m_companyName;
    std::optional<QString> m_managerToken;
    std::optional<QString> m_managerName;
};
