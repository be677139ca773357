/*
 * Holds which stage the terminal is in and carries out the actions that move it: start-up,
 * enrolment, sign-in, till work, synchronisation and reset. Most actions are coroutines that await
 * the session, database, repository or back office, update the members and then emit changed() for
 * the screens to read the new state. Failures in enrolment, manager sign-in, catalog refresh and
 * reset become one error text through wordedFailure; till operations let theirs reach the caller.
 * init() has to come first, as it loads the session and settings and opens the database the rest
 * relies on.
 */
#include "app_state.h"

#include "data/api_client.h"
#include "data/api_exception.h"
#include "data/audit_trail.h"
#include "data/database.h"
#include "data/manager_api_client.h"
#include "data/pin_throttle.h"
#include "data/pos_repository.h"
#include "data/session.h"
#include "data/sync_worker.h"
#include "services/disk_space.h"
#include "services/pos_settings.h"
#include "services/receipt_branding.h"
#include "utils/api_errors.h"
#include "utils/caught.h"
#include "utils/pin_check.h"
#include "utils/storage_failure.h"
#include "utils/vocabulary.h"

#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kPinPadLocked = QStringLiteral("Too many wrong PINs: the PIN pad is locked.");

} // namespace

// Storage trouble is looked for first, because the general handler below would word it as a
// network failure. Whatever is neither a storage problem nor an ApiException gets the network
// wording, even something thrown that is no std::exception.
QString wordedFailure(const std::exception_ptr &failure)
{
    if (std::optional<QString> storage = storageFailureText(failure))
        return *storage;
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
    , m_pinThrottle(services.pinThrottle)
    , m_auditTrail(services.auditTrail)
{
}

// Stores or, with nullopt, clears the text without a signal: the caller emits changed() once the
// rest of its state is in place.
void AppState::setError(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
}

// The order matters: openDatabase() asks the session whether the terminal is enrolled, and
// warnIfDiskLow() needs the threshold from the settings. A saved manager session wins over an
// enrolment, and on that path the sync worker is not started here.
QCoro::Task<> AppState::init()
{
    co_await m_session.load();
    m_settingsStore.load();
    co_await openDatabase();
    if (m_session.hasManagerSession()) {
        m_stage = TerminalStage::managerHub;
    } else if (m_session.isActivated()) {
        // A database started anew holds no catalog and no staff to sign in: the terminal is
        // enrolled again first. The events recovered meanwhile go out with the enrolment it has.
        m_stage = m_recoveryReport ? TerminalStage::needsActivation : TerminalStage::needsLogin;
        m_syncWorker.start();
    } else {
        m_stage = TerminalStage::needsActivation;
    }
    co_await warnIfDiskLow(QString());
    Q_EMIT changed();
}

// Opens the database and notes whether it had to be started anew. A storage failure is swallowed
// so that the terminal still starts; other failures leave through init().
QCoro::Task<> AppState::openDatabase()
{
    const Caught<std::optional<DatabaseRecovery>> opened = co_await caught(m_database.open());
    if (opened.failure) {
        // A disk that refuses the database now is named by the first action that needs it.
        if (storageProblemOf(opened.failure))
            co_return;
        std::rethrow_exception(opened.failure);
    }
    // The outer value is there because a failure has already returned or thrown; the inner
    // optional is empty when nothing had to be recovered.
    const std::optional<DatabaseRecovery> &recovery = *opened.value;
    if (!recovery)
        co_return;
    m_recoveryReport = describeRecovery(*recovery);
    // Only an enrolled terminal has a store to download again; one never enrolled goes through
    // activation anyway.
    m_storeMissing = m_session.isActivated();
    co_await m_auditTrail.append(
        AuditKind::databaseSetAside, QString(), std::nullopt, recoveryDetail(*recovery));
}

// The actor is taken by value because the coroutine still needs it after suspending, when a
// caller's temporary such as init()'s empty QString would be gone.
QCoro::Task<> AppState::warnIfDiskLow(QString actor)
{
    const std::optional<DiskSpaceCheck> space
        = checkDiskSpace(m_database.filePath(), m_settingsStore.settings().lowDiskWarningMb);
    if (!space || !space->low())
        co_return;
    // Queued before the signal, so that a listener calling takeWarnings() at once finds the
    // notice.
    m_warnings.append(lowDiskSpaceNotice(*space));
    Q_EMIT warned();
    co_await m_auditTrail.append(
        AuditKind::lowDiskSpace, actor, std::nullopt, lowDiskSpaceDetail(*space));
}

// Empties the queue as it hands it over, so a notice is delivered once.
QStringList AppState::takeWarnings()
{
    return std::exchange(m_warnings, {});
}

// Each reply sets both values afresh: a missing or null member falls back to its default instead
// of keeping the earlier value. A reply holding only defaultVatPercent 5 gives 5.0 and turns
// fiscalization off; one without runtimeSettings gives 15.0 and off.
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
    // Both kinds are checked before either member is assigned, so a malformed reply changes
    // neither.
    if ((fiscal && !fiscal->is_boolean()) || (vat && !vat->is_number()))
        throw JsonShapeError("runtimeSettings holds a value of the wrong kind");
    m_fiscalizationEnabled = fiscal && fiscal->get<bool>();
    m_defaultVatPercent = vat ? vat->get<double>() : 15.0;
}

// Downloads the catalog, stores it, then takes branding and runtime settings from what is left of
// the reply. A failed download or store throws before either of those is touched. Nothing is
// worded or signalled here; the callers do that.
QCoro::Task<> AppState::refreshCatalogFromBackOffice()
{
    ReplyBytes download = co_await m_api.bootstrap();
    // Measured before the download is moved into hydrate(), since the size is needed afterwards to
    // estimate the room a full disk lacks.
    const auto downloadBytes = qint64(download.view().size());
    // Only what is not the catalog comes back from the database thread.
    const Caught<Json> stored = co_await caught(m_repository.hydrate(std::move(download)));
    if (stored.failure) {
        // Rolled back whole; what matters to the user is how much room this catalog takes.
        if (storageProblemOf(stored.failure) == StorageProblem::diskFull)
            throw DiskFullError(
                catalogSpaceSentence(hydrationSpaceNeeded(downloadBytes, m_database.filePath())));
        std::rethrow_exception(stored.failure);
    }
    const Json &reply = *stored.value;
    co_await m_brandingStore.updateFromBootstrap(reply);
    applyRuntimeSettings(reply);
}

// The part of enrolment that can be repeated, shared by enrol() and restoreEnrolment(). The stage
// moves to sign-in only at the end, so a failure on the way leaves the terminal where it was and
// endEnrolment() resets the phase.
QCoro::Task<> AppState::downloadStore()
{
    // Credentials the disk refused last time are kept now, or the next start would forget an
    // enrolment whose code is spent.
    if (m_unsavedCredentials) {
        // Forgotten only after the save succeeds: if it throws, the credentials stay in memory for
        // the next try.
        co_await m_session.save(*m_unsavedCredentials);
        m_unsavedCredentials.reset();
    }
    m_activationPhase = ActivationPhase::downloadingCatalog;
    Q_EMIT changed();
    co_await refreshCatalogFromBackOffice();
    // Started only once the catalog is stored.
    m_syncWorker.start();
    m_activationPhase = ActivationPhase::idle;
    m_recoveryReport.reset();
    m_storeMissing = false;
    m_stage = TerminalStage::needsLogin;
}

// The credentials are put in m_unsavedCredentials before anything is written, so a failed save can
// be retried through restoreEnrolment() without asking the back office to accept the code again.
QCoro::Task<> AppState::enrol(QString code)
{
    const Json reply = co_await m_api.activate(code);
    m_unsavedCredentials = credentialsFromActivation(reply);
    co_await downloadStore();
}

void AppState::beginEnrolment(ActivationPhase phase)
{
    setError(std::nullopt);
    m_activationPhase = phase;
    Q_EMIT changed();
}

// Closes what beginEnrolment() opened. After a success downloadStore() has already set the phase
// and stage, so only the signal is left to send.
void AppState::endEnrolment(const Failure &failure)
{
    if (failure) {
        m_activationPhase = ActivationPhase::idle;
        setError(wordedFailure(failure.error));
        // A code the back office took stays taken: its enrolment is kept for another try.
        m_storeMissing = m_session.isActivated();
    }
    Q_EMIT changed();
}

QCoro::Task<> AppState::activate(QString code)
{
    beginEnrolment(ActivationPhase::verifying);
    // Credentials saved before a failure stay saved: the next start finds the token.
    endEnrolment(co_await failureOf(enrol(code)));
}

// Tries the download again without a code, using credentials still held in memory or those the
// session already has.
QCoro::Task<> AppState::restoreEnrolment()
{
    beginEnrolment(ActivationPhase::downloadingCatalog);
    endEnrolment(co_await failureOf(downloadStore()));
}

// The lock is checked before the PIN, so even the right PIN is refused while the pad is locked. An
// unknown employee takes the same path as a wrong PIN: it is counted and answered with the same
// text.
QCoro::Task<bool> AppState::loginWithPin(QString employeeId, QString pin)
{
    setError(std::nullopt);
    if (co_await m_pinThrottle.lockedUntil(PinPad::signIn)) {
        setError(kPinPadLocked);
        Q_EMIT changed();
        co_return false;
    }
    const std::optional<Employee> employee = co_await m_database.employeeById(employeeId);
    if (employee && co_await firstMatchingPinHash(pin, {employee->pinHash})) {
        co_await m_pinThrottle.recordSignIn(employeeId);
        co_await m_auditTrail.append(AuditKind::signIn, employee->fullName);
        m_cashier = employee;
        m_stage = TerminalStage::ready;
        // The screens switch to the register before the drawer session is known;
        // refreshDrawerSession() signals again when it is.
        Q_EMIT changed();
        co_await refreshDrawerSession();
        m_syncWorker.requestDrain();
        co_await warnIfDiskLow(employee->fullName);
        co_return true;
    }
    const PinFailure failure = co_await m_pinThrottle.recordFailure(PinPad::signIn, employeeId);
    co_await auditLockout(PinPad::signIn, employee ? employee->fullName : employeeId, failure);
    // The wrong PIN that sets off the lock already shows the lock message, not the one for a bad
    // PIN.
    setError(failure.lockedFor ? kPinPadLocked : QStringLiteral("Invalid PIN"));
    Q_EMIT changed();
    co_return false;
}

// The audit entry comes first because it needs the cashier's name. The drawer session is left
// alone: it is looked up by terminal, not by cashier, and the next sign-in reloads it.
void AppState::logout()
{
    if (m_cashier)
        m_auditTrail.append(AuditKind::signOut, m_cashier->fullName); // never throws
    m_cashier.reset();
    m_stage = TerminalStage::needsLogin;
    Q_EMIT changed();
}

// Returns false when the login yields no token. The session is saved twice, first with the token
// alone and then with the name, or the email when the profile has none. If the profile request
// throws, the token stays saved until loginManager() clears it.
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
        // A token may already be saved when a later step fails; left there, it could make init()
        // open the manager hub at the next start.
        co_await m_session.clearManager();
        setError(wordedFailure(signedIn.failure));
    } else if (!*signedIn.value) {
        setError(QStringLiteral("This account is not authorized for the manager tablet."));
    } else {
        co_await m_auditTrail.append(AuditKind::signIn, m_session.managerName().value_or(email),
            std::nullopt, u"Branch manager"_s);
        m_stage = TerminalStage::managerHub;
    }
    Q_EMIT changed();
}

// The audit entry is written before clearManager(), as the name comes from the session being
// cleared. The terminal then returns to cashier sign-in if it is enrolled, otherwise to
// activation.
QCoro::Task<> AppState::logoutManager()
{
    if (m_session.hasManagerSession())
        co_await m_auditTrail.append(AuditKind::signOut,
            m_session.managerName().value_or(QString()), std::nullopt, u"Branch manager"_s);
    co_await m_session.clearManager();
    setError(std::nullopt);
    m_stage = m_session.isActivated() ? TerminalStage::needsLogin : TerminalStage::needsActivation;
    Q_EMIT changed();
}

// Like backToActivation() and backToCashierLogin(), this changes the error and the stage alone;
// the saved session and the cashier are untouched.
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

// The sync worker is disposed of before the session and data it works with are cleared. The first
// step to throw skips the ones after it, and resetTerminal() reports that.
QCoro::Task<> AppState::unenrol()
{
    m_syncWorker.dispose();
    co_await m_session.clear();
    co_await m_brandingStore.clearCompanyLogo();
    co_await m_database.clearLocalData();
}

QCoro::Task<> AppState::resetTerminal(std::optional<QString> approvedBy)
{
    // Counted before unenrol() clears the local data. A count that fails only leaves the detail
    // empty; it does not stop the reset.
    const Caught<qint64> unsent = co_await caught(m_database.pendingOutboxCount());
    co_await m_auditTrail.append(AuditKind::terminalReset, QString(), approvedBy,
        unsent.value ? u"%1 unsent event(s) deleted"_s.arg(*unsent.value) : QString());
    setError(std::nullopt);
    m_activationPhase = ActivationPhase::idle;
    // The cashier is signed out whatever follows, while the stage moves to activation only if
    // unenrol() succeeds.
    m_cashier.reset();
    Q_EMIT changed();
    // What was cleared before a failure stays cleared.
    if (const Failure failure = co_await failureOf(unenrol())) {
        setError(wordedFailure(failure.error));
    } else {
        m_recoveryReport.reset();
        m_storeMissing = false;
        m_unsavedCredentials.reset();
        m_stage = TerminalStage::needsActivation;
    }
    Q_EMIT changed();
}

// Guards the till operations: calling one without an enrolled terminal and a cashier is a
// programming error, hence logic_error. The callers are coroutines, so the exception reaches
// whoever awaits them.
AppState::TillOwner AppState::tillOwner() const
{
    if (!m_session.branchId() || !m_session.terminalId() || !m_cashier)
        throw std::logic_error("Till operations need an enrolled terminal and a signed-in cashier");
    return {*m_session.branchId(), *m_session.terminalId(), m_cashier->id};
}

// Amounts are in minor units, so a float of USD 100.00 is 10000. The drawer session is read back
// from the repository before the sync worker is asked to send.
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

// Works with no till open too, leaving the drawer session empty. The approver is taken as given;
// no PIN is checked here. The audit entry follows the record, so an opening that failed to be
// stored leaves none.
QCoro::Task<DrawerOpening> AppState::recordDrawerOpening(Employee approver, QString reason)
{
    const TillOwner owner = tillOwner();
    const DrawerOpening opening = co_await m_repository.recordDrawerOpening({
        .terminalId = owner.terminalId,
        .drawerSessionId = m_drawerSession ? std::optional(m_drawerSession->id) : std::nullopt,
        .cashierId = owner.cashierId,
        .approverId = approver.id,
        .reason = reason,
    });
    co_await m_auditTrail.append(
        AuditKind::drawerOpened, operatorName(), approver.fullName, reason);
    co_return opening;
}

// The expected cash and variance are the caller's figures, passed on without being worked out
// again.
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

// Without a terminal id there is no drawer session. The signal is sent even if nothing changed.
QCoro::Task<> AppState::refreshDrawerSession()
{
    const std::optional<QString> terminalId = m_session.terminalId();
    m_drawerSession
        = terminalId ? co_await m_repository.activeDrawerSession(*terminalId) : std::nullopt;
    Q_EMIT changed();
}

// Pending events go out before the catalog comes in. A drain that returns a message ends the
// exchange there: the message becomes the error and the catalog is not fetched. The fiscal status
// is refreshed in both cases.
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

// Unlike syncWithServer(), this fetches no catalog and leaves the error text alone; the outcome is
// for the caller to read from the result.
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

// Finds out which approver a PIN belongs to. Nothing is returned both for a locked pad and for a
// wrong PIN, so the result alone does not tell them apart.
QCoro::Task<std::optional<Employee>> AppState::verifySupervisorPin(QString pin)
{
    if (co_await m_pinThrottle.lockedUntil(PinPad::approval))
        co_return std::nullopt;
    const QList<Employee> candidates = co_await m_database.approvers();
    // Kept in the order of the candidates, because the match is an index into both lists: a match
    // of 1 means the second approver.
    QStringList hashes;
    for (const Employee &e : candidates)
        hashes << e.pinHash;
    const std::optional<qsizetype> match = co_await firstMatchingPinHash(pin, hashes);
    if (!match) {
        const PinFailure failure = co_await m_pinThrottle.recordFailure(PinPad::approval);
        co_await auditLockout(PinPad::approval, cashierName(), failure);
        co_return std::nullopt;
    }
    // An approval clears no count: the pad cannot tell whose PIN a wrong one was meant to be.
    co_return candidates[*match];
}

// Called after every wrong PIN, but writes an entry only when that one brought a lock. For the
// approval pad the actor is the cashier, as the supervisor is unknown.
QCoro::Task<> AppState::auditLockout(PinPad pad, QString actor, PinFailure failure)
{
    if (!failure.lockedFor)
        co_return;
    co_await m_auditTrail.append(AuditKind::pinLockout, actor, std::nullopt,
        u"%1 locked for %2 s after %3 wrong PINs (round %4)"_s
            .arg(pad == PinPad::signIn ? u"Cashier sign-in"_s : u"Supervisor approval"_s)
            .arg(failure.lockedFor->count())
            .arg(PinThrottle::attemptsPerRound)
            .arg(failure.round));
}

QCoro::Task<> AppState::toggleThemeMode()
{
    m_settingsStore.setThemeMode(
        m_settingsStore.themeMode() == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    Q_EMIT changed();
    // Nothing is awaited above; this statement is what makes the function a coroutine and lets it
    // return a Task.
    co_return;
}

void AppState::clearError()
{
    setError(std::nullopt);
    Q_EMIT changed();
}

// A manager session takes precedence over a cashier, and a manager without a saved name gives an
// empty text, not the cashier's name.
QString AppState::operatorName() const
{
    if (m_session.hasManagerSession())
        return m_session.managerName().value_or(QString());
    return cashierName();
}

QString AppState::receiptHeader()
{
    return receiptHeader(m_settingsStore.settings().receiptHeader);
}

// Takes the first text that is not empty: the configured header, the company name, the store name,
// then a fixed one. A header of blanks counts as empty, so with no company name and a store called
// "Main Street" the receipt is headed "Main Street".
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
