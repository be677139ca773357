#include "app_state.h"

#include "data/api_client.h"
#include "data/api_exception.h"
#include "data/database.h"
#include "data/manager_api_client.h"
#include "data/pos_repository.h"
#include "data/session.h"
#include "data/sync_worker.h"
#include "services/pos_settings.h"
#include "services/receipt_branding.h"
#include "utils/api_errors.h"
#include "utils/caught.h"
#include "utils/pin_check.h"

#include <stdexcept>

namespace {

// The store and company names are optional members of optional objects.
std::optional<QString> nestedText(const Json &reply, const char *object, const char *key)
{
    const auto found = reply.find(object);
    if (found == reply.end() || !found->is_object())
        return std::nullopt;
    return optionalText(*found, key, object);
}

} // namespace

QString wordedFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return friendlyApiMessage(e.body(), e.statusCode());
    } catch (const std::exception &e) {
        return friendlyNetworkMessage(e);
    } catch (...) {
        return friendlyNetworkMessage(QString());
    }
}

AppState::AppState(Services services, QObject *parent)
    : QObject(parent)
    , m_database(services.database)
    , m_session(services.session)
    , m_api(services.api)
    , m_managerApi(services.managerApi)
    , m_repository(services.repository)
    , m_syncWorker(services.syncWorker)
    , m_settingsStore(services.settingsStore)
    , m_brandingStore(services.brandingStore)
{
}

void AppState::setError(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
}

QCoro::Task<> AppState::init()
{
    co_await m_session.load();
    m_settingsStore.load();
    if (m_session.hasManagerSession()) {
        m_stage = TerminalStage::managerHub;
    } else if (m_session.isActivated()) {
        m_stage = TerminalStage::needsLogin;
        m_syncWorker.start();
    } else {
        m_stage = TerminalStage::needsActivation;
    }
    Q_EMIT changed();
}

void AppState::applyRuntimeSettings(const Json &reply)
{
    const auto settings = reply.find("runtimeSettings");
    const bool present = settings != reply.end() && settings->is_object();
    const auto member = [&](const char *key) -> const Json * {
        if (!present)
            return nullptr;
        const auto found = settings->find(key);
        return found == settings->end() || found->is_null() ? nullptr : &*found;
    };
    const Json *fiscal = member("fiscalizationEnabled");
    const Json *vat = member("defaultVatPercent");
    if ((fiscal && !fiscal->is_boolean()) || (vat && !vat->is_number()))
        throw JsonShapeError("runtimeSettings holds a value of the wrong kind");
    m_fiscalizationEnabled = fiscal && fiscal->get<bool>();
    m_defaultVatPercent = vat ? vat->get<double>() : 15.0;
}

QCoro::Task<> AppState::refreshCatalogFromBackOffice()
{
    const Json reply = co_await m_api.bootstrap();
    co_await m_repository.hydrate(reply);
    co_await m_brandingStore.updateFromBootstrap(reply);
    applyRuntimeSettings(reply);
}

QCoro::Task<> AppState::enrol(QString code)
{
    const Json reply = co_await m_api.activate(code);
    const char *where = "activation reply";
    const QString terminalId = reply.contains("terminalId") && !reply["terminalId"].is_null()
        ? requireText(reply, "terminalId", where)
        : requireText(reply, "storeId", where);
    co_await m_session.save({.branchId = requireText(reply, "branchId", where),
        .companyName = nestedText(reply, "tenant", "companyName"),
        .storeName = nestedText(reply, "store", "name"),
        .tenantId = requireText(reply, "tenantId", where),
        .terminalId = terminalId,
        .terminalToken = requireText(reply, "terminalToken", where)});
    m_activationPhase = ActivationPhase::downloadingCatalog;
    Q_EMIT changed();
    co_await refreshCatalogFromBackOffice();
    m_syncWorker.start();
    m_activationPhase = ActivationPhase::idle;
    m_stage = TerminalStage::needsLogin;
}

QCoro::Task<> AppState::activate(QString code)
{
    setError(std::nullopt);
    m_activationPhase = ActivationPhase::verifying;
    Q_EMIT changed();
    // Credentials saved before a failure stay saved: the next start finds the token.
    if (const Failure failure = co_await failureOf(enrol(code))) {
        m_activationPhase = ActivationPhase::idle;
        setError(wordedFailure(failure.error));
    }
    Q_EMIT changed();
}

QCoro::Task<bool> AppState::loginWithPin(QString employeeId, QString pin)
{
    setError(std::nullopt);
    const std::optional<Employee> employee = co_await m_database.employeeById(employeeId);
    if (employee && co_await firstMatchingPinHash(pin, {employee->pinHash})) {
        m_cashier = employee;
        m_stage = TerminalStage::ready;
        Q_EMIT changed();
        co_await refreshDrawerSession();
        m_syncWorker.requestDrain();
        co_return true;
    }
    setError(QStringLiteral("Invalid PIN"));
    Q_EMIT changed();
    co_return false;
}

void AppState::logout()
{
    m_cashier.reset();
    m_stage = TerminalStage::needsLogin;
    Q_EMIT changed();
}

QCoro::Task<bool> AppState::signInManager(QString email, QString password)
{
    const std::optional<QString> token = co_await m_managerApi.login(email, password);
    if (!token)
        co_return false;
    co_await m_session.saveManager(*token); // the profile request needs it
    const ManagerProfile profile = co_await m_managerApi.profile();
    co_await m_session.saveManager(*token, profile.fullName.value_or(email));
    co_return true;
}

QCoro::Task<> AppState::loginManager(QString email, QString password)
{
    setError(std::nullopt);
    Q_EMIT changed();
    const Caught<bool> signedIn = co_await caught(signInManager(email, password));
    if (signedIn.failure) {
        co_await m_session.clearManager();
        setError(wordedFailure(signedIn.failure));
    } else if (!*signedIn.value) {
        setError(QStringLiteral("This account is not authorized for the manager tablet."));
    } else {
        m_stage = TerminalStage::managerHub;
    }
    Q_EMIT changed();
}

QCoro::Task<> AppState::logoutManager()
{
    co_await m_session.clearManager();
    setError(std::nullopt);
    m_stage = m_session.isActivated() ? TerminalStage::needsLogin : TerminalStage::needsActivation;
    Q_EMIT changed();
}

void AppState::openManagerLogin()
{
    setError(std::nullopt);
    m_stage = TerminalStage::managerLogin;
    Q_EMIT changed();
}

void AppState::backToActivation()
{
    setError(std::nullopt);
    m_stage = TerminalStage::needsActivation;
    Q_EMIT changed();
}

void AppState::backToCashierLogin()
{
    setError(std::nullopt);
    m_stage = TerminalStage::needsLogin;
    Q_EMIT changed();
}

QCoro::Task<> AppState::unenrol()
{
    m_syncWorker.dispose();
    co_await m_session.clear();
    co_await m_brandingStore.clearCompanyLogo();
    co_await m_database.clearLocalData();
}

QCoro::Task<> AppState::resetTerminal()
{
    setError(std::nullopt);
    m_activationPhase = ActivationPhase::idle;
    m_cashier.reset();
    Q_EMIT changed();
    // What was cleared before a failure stays cleared.
    if (const Failure failure = co_await failureOf(unenrol())) {
        setError(wordedFailure(failure.error));
    } else {
        m_stage = TerminalStage::needsActivation;
    }
    Q_EMIT changed();
}

AppState::TillOwner AppState::tillOwner() const
{
    if (!m_session.branchId() || !m_session.terminalId() || !m_cashier)
        throw std::logic_error("Till operations need an enrolled terminal and a signed-in cashier");
    return {*m_session.branchId(), *m_session.terminalId(), m_cashier->id};
}

QCoro::Task<QString> AppState::openTill(qint64 openingMinor)
{
    const TillOwner owner = tillOwner();
    const QString sessionId = co_await m_repository.openDrawerSession({.branchId = owner.branchId,
        .cashierId = owner.cashierId,
        .openingMinor = openingMinor,
        .terminalId = owner.terminalId});
    co_await refreshDrawerSession();
    m_syncWorker.requestDrain();
    co_return sessionId;
}

QCoro::Task<DrawerOpening> AppState::recordDrawerOpening(QString approverId, QString reason)
{
    const TillOwner owner = tillOwner();
    const DrawerOpening opening = co_await m_repository.recordDrawerOpening({
        .terminalId = owner.terminalId,
        .drawerSessionId = m_drawerSession ? std::optional(m_drawerSession->id) : std::nullopt,
        .cashierId = owner.cashierId,
        .approverId = approverId,
        .reason = reason,
    });
    Q_EMIT drawerOpenedWithoutSale(opening);
    co_return opening;
}

QCoro::Task<> AppState::closeTill(
    qint64 closingMinor, qint64 expectedCashMinor, QString sessionId, qint64 varianceMinor)
{
    const TillOwner owner = tillOwner();
    co_await m_repository.closeDrawerSession({.branchId = owner.branchId,
        .cashierId = owner.cashierId,
        .closingMinor = closingMinor,
        .expectedCashMinor = expectedCashMinor,
        .sessionId = sessionId,
        .terminalId = owner.terminalId,
        .varianceMinor = varianceMinor});
    co_await refreshDrawerSession();
    m_syncWorker.requestDrain();
}

QCoro::Task<> AppState::refreshDrawerSession()
{
    const std::optional<QString> terminalId = m_session.terminalId();
    m_drawerSession
        = terminalId ? co_await m_repository.activeDrawerSession(*terminalId) : std::nullopt;
    Q_EMIT changed();
}

QCoro::Task<SyncDrainResult> AppState::syncWithServer()
{
    setError(std::nullopt);
    Q_EMIT changed();
    const SyncDrainResult drained = co_await m_syncWorker.drain();
    if (drained.message) {
        setError(drained.message);
    } else if (const Failure failure = co_await failureOf(refreshCatalogFromBackOffice())) {
        setError(wordedFailure(failure.error));
    }
    Q_EMIT changed();
    co_await refreshFiscalStatus();
    co_return drained;
}

QCoro::Task<SyncDrainResult> AppState::pushPendingSales()
{
    const SyncDrainResult drained = co_await m_syncWorker.drain();
    co_await refreshFiscalStatus();
    co_return drained;
}

QCoro::Task<> AppState::refreshCatalog()
{
    setError(std::nullopt);
    Q_EMIT changed();
    if (const Failure failure = co_await failureOf(refreshCatalogFromBackOffice()))
        setError(wordedFailure(failure.error));
    Q_EMIT changed();
}

QCoro::Task<std::optional<Employee>> AppState::verifySupervisorPin(QString pin)
{
    const QList<Employee> candidates = co_await m_database.approvers();
    QStringList hashes;
    for (const Employee &e : candidates)
        hashes << e.pinHash;
    const std::optional<qsizetype> match = co_await firstMatchingPinHash(pin, hashes);
    co_return match ? std::optional(candidates[*match]) : std::nullopt;
}

QCoro::Task<> AppState::toggleThemeMode()
{
    m_settingsStore.setThemeMode(
        m_settingsStore.themeMode() == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    Q_EMIT changed();
    co_return;
}

void AppState::clearError()
{
    setError(std::nullopt);
    Q_EMIT changed();
}

QString AppState::receiptHeader()
{
    return receiptHeader(m_settingsStore.settings().receiptHeader);
}

QString AppState::receiptHeader(const QString &configured) const
{
    const QString trimmed = configured.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    for (const std::optional<QString> &name : {m_session.companyName(), m_session.storeName()}) {
        if (name && !name->isEmpty())
            return *name;
    }
    return QStringLiteral("Orvane Rurore");
}
