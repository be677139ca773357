#pragma once

// The one observable root of the terminal: its stage (which screen shows), the enrolment
// progress, the signed-in cashier, the open till, the back office's runtime settings and the
// error text of the sign-in screens. Every user action that changes one of them goes through
// an operation here, which changes the fields and then emits `changed()`.

#include "data/database_recovery.h"
#include "data/pin_throttle.h"
#include "data/session.h"
#include "data/tables.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class AppDatabase;
class ApiClient;
class AuditTrail;
class ManagerApiClient;
class PosRepository;
class PosSettingsStore;
class ReceiptBrandingStore;
class SyncWorker;
struct Failure;
struct SyncDrainResult;

class AppState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TerminalStage stage READ stage NOTIFY changed)
    Q_PROPERTY(ActivationPhase activationPhase READ activationPhase NOTIFY changed)
    Q_PROPERTY(QString cashierName READ cashierName NOTIFY changed)
    Q_PROPERTY(bool tillOpen READ tillOpen NOTIFY changed)
    Q_PROPERTY(bool fiscalizationEnabled READ fiscalizationEnabled NOTIFY changed)
    Q_PROPERTY(double defaultVatPercent READ defaultVatPercent NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY changed)

public:
    enum class TerminalStage {
        loading,
        needsActivation,
        needsLogin,
        ready,
        managerLogin,
        managerHub
    };
    Q_ENUM(TerminalStage)
    enum class ActivationPhase { idle, verifying, downloadingCatalog };
    Q_ENUM(ActivationPhase)

    // The terminal's other long-lived objects (terminal.h builds them all).
    struct Services {
        AppDatabase &database;
        TerminalSession &session;
        ApiClient &api;
        ManagerApiClient &managerApi;
        PosRepository &repository;
        SyncWorker &syncWorker;
        PosSettingsStore &settingsStore;
        ReceiptBrandingStore &brandingStore;
        PinThrottle &pinThrottle;
        AuditTrail &auditTrail;
    };

    explicit AppState(Services services, QObject *parent = nullptr);

    AppDatabase &database() const { return m_database; }
    ApiClient &api() const { return m_api; }
    TerminalSession &session() const { return m_session; }
    PosRepository &repository() const { return m_repository; }
    SyncWorker &syncWorker() const { return m_syncWorker; }
    PosSettingsStore &settingsStore() const { return m_settingsStore; }
    ReceiptBrandingStore &brandingStore() const { return m_brandingStore; }
    ManagerApiClient &managerApi() const { return m_managerApi; }
    PinThrottle &pinThrottle() const { return m_pinThrottle; }
    AuditTrail &auditTrail() const { return m_auditTrail; }

    TerminalStage stage() const { return m_stage; }
    ActivationPhase activationPhase() const { return m_activationPhase; }
    const std::optional<Employee> &cashier() const { return m_cashier; }
    QString cashierName() const { return m_cashier ? m_cashier->fullName : QString(); }
    // Whoever is using the terminal now: the signed-in manager, else the cashier.
    QString operatorName() const;
    const std::optional<DrawerSession> &drawerSession() const { return m_drawerSession; }
    bool tillOpen() const { return m_drawerSession.has_value(); }
    bool fiscalizationEnabled() const { return m_fiscalizationEnabled; }
    double defaultVatPercent() const { return m_defaultVatPercent; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorText() const { return m_errorMessage.value_or(QString()); }
    // What the start did with a damaged database, until the terminal is enrolled again.
    const std::optional<QString> &recoveryReport() const { return m_recoveryReport; }
    // Enrolled, but without the catalog and staff: its download failed (a full disk), or the
    // database holding them was set aside.
    bool storeMissing() const { return m_storeMissing; }

    // Loads credentials and settings, opens the database (setting a damaged one aside) and
    // chooses the first stage. Failures reach the caller.
    QCoro::Task<> init();
    // Enrolment with the trimmed six-digit code; never fails (the error text says why).
    QCoro::Task<> activate(QString code);
    // The catalog, stock and staff downloaded again with the enrolment the terminal still holds,
    // while the store is missing. Never fails (the error text says why).
    QCoro::Task<> restoreEnrolment();
    // Notices for whoever uses the terminal (a disk running out of space), oldest first; each
    // is handed out once. `warned()` announces new ones.
    QStringList takeWarnings();
    // False for a wrong PIN and, without checking it, while the sign-in pad is locked.
    QCoro::Task<bool> loginWithPin(QString employeeId, QString pin);
    Q_INVOKABLE void logout();
    QCoro::Task<> loginManager(QString email, QString password);
    QCoro::Task<> logoutManager();
    Q_INVOKABLE void openManagerLogin();
    Q_INVOKABLE void backToActivation();
    Q_INVOKABLE void backToCashierLogin();
    // Wipes the store's data after recording who approved it, the last entry before the wipe.
    // The screens ask for the approval; this only records it.
    QCoro::Task<> resetTerminal(std::optional<QString> approvedBy = std::nullopt);
    // Returns the new till session's id; the repository's refusals reach the caller.
    QCoro::Task<QString> openTill(qint64 openingMinor);
    QCoro::Task<> closeTill(
        qint64 closingMinor, qint64 expectedCashMinor, QString sessionId, qint64 varianceMinor);
    QCoro::Task<> refreshDrawerSession();
    // Keeps an opening of the cash drawer without a sale by the signed-in cashier on the
    // approver's authority, in the open till if any, and announces it.
    QCoro::Task<DrawerOpening> recordDrawerOpening(Employee approver, QString reason);
    QCoro::Task<SyncDrainResult> syncWithServer();
    QCoro::Task<SyncDrainResult> pushPendingSales();
    QCoro::Task<> refreshCatalog();
    // The first supervisor or manager whose PIN this is, in table order; cashiers cannot approve.
    // Nobody, without checking the PIN, while the approval pad is locked.
    QCoro::Task<std::optional<Employee>> verifySupervisorPin(QString pin);
    QCoro::Task<> toggleThemeMode();
    Q_INVOKABLE void clearError();
    // Asks the back office about the newest sales still waiting for fiscal data; silent.
    QCoro::Task<> refreshFiscalStatus();
    // The first line of every receipt: the terminal's header setting, else the enrolment's
    // company or store name, else the brand.
    QString receiptHeader();
    // The same for a header setting not saved yet (the device options' draft).
    QString receiptHeader(const QString &configured) const;
    // Prints the fiscal receipt of a fiscalised sale; false when there is nothing to print or no
    // printer prints receipts.
    // Printer failures reach the caller.
    QCoro::Task<bool> reprintFiscalReceipt(QString saleId, QString header);

Q_SIGNALS:
    void changed();
    void warned();

private:
    // The throwing halves of the operations that report failures in the error text instead.
    QCoro::Task<> enrol(QString code);
    QCoro::Task<> downloadStore();
    // Around an enrolment attempt: the phase it starts in, and its failure worded.
    void beginEnrolment(ActivationPhase phase);
    void endEnrolment(const Failure &failure);
    QCoro::Task<bool> signInManager(QString email, QString password);
    QCoro::Task<> unenrol();
    QCoro::Task<> fetchFiscalStatus();
    QCoro::Task<> refreshCatalogFromBackOffice();
    void applyRuntimeSettings(const nlohmann::ordered_json &bootstrapReply);
    void setError(std::optional<QString> message);
    // The ids of the enrolled terminal and the signed-in cashier, which till operations need.
    struct TillOwner {
        QString branchId;
        QString terminalId;
        QString cashierId;
    };
    TillOwner tillOwner() const;
    // Records a locked pad in the audit trail, naming who was trying.
    QCoro::Task<> auditLockout(PinPad pad, QString actor, PinFailure failure);
    // Opens the database; a damaged one set aside is reported and recorded.
    QCoro::Task<> openDatabase();
    // Warns, and records, when the disk holding the database runs low.
    QCoro::Task<> warnIfDiskLow(QString actor);

    AppDatabase &m_database;
    TerminalSession &m_session;
    ApiClient &m_api;
    ManagerApiClient &m_managerApi;
    PosRepository &m_repository;
    SyncWorker &m_syncWorker;
    PosSettingsStore &m_settingsStore;
    ReceiptBrandingStore &m_brandingStore;
    PinThrottle &m_pinThrottle;
    AuditTrail &m_auditTrail;

    TerminalStage m_stage = TerminalStage::loading;
    ActivationPhase m_activationPhase = ActivationPhase::idle;
    std::optional<Employee> m_cashier;
    std::optional<DrawerSession> m_drawerSession;
    bool m_fiscalizationEnabled = false;
    double m_defaultVatPercent = 15.0;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_recoveryReport;
    bool m_storeMissing = false;
    // An enrolment the back office granted that is not stored yet.
    std::optional<TerminalCredentials> m_unsavedCredentials;
    QStringList m_warnings;
};

// The sentence for a failure of an operation that talks to the back office.
QString wordedFailure(const std::exception_ptr &failure);
