/*
 * Finds Bluetooth printers, links to them and writes data to them, turning Qt's signals into
 * coroutines that can be awaited. Scan results collect in m_seen and links in m_links, both
 * identified by the same address text, and announce() merges them into the device list sent to
 * listeners. A printer is used in order: connectDevice, then characteristics, which discovers its
 * services, then write. Each wait sleeps on linkEvent and checks its own condition again on
 * waking, so one signal serves them all. Disconnecting drops the discovered services but keeps the
 * link's entry for the next connection.
 */
#include "qt_ble_client.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QPointer>
#include <QRegularExpression>

#include <functional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Service discovery and each acknowledged write; a printer silent for this long is gone.
constexpr auto kStepLimit = 10s;
// How long disconnectDevice waits for the controller to report the link closed. Running out is not
// an error.
constexpr auto kDisconnectLimit = 3s;

// The result identifies a device in m_seen and in the announced list, and callers hand it back as
// the address.
QString addressOf(const QBluetoothDeviceInfo &info)
{
    // macOS hides MAC addresses and names devices by UUID instead.
    return info.address().isNull() ? info.deviceUuid().toString(QUuid::WithoutBraces)
                                   : info.address().toString();
}

// A controller leaves ConnectedState once service discovery starts, though the link is still up,
// so the two discovery states count as linked too.
bool isLinked(const QLowEnergyController *controller)
{
    const auto state = controller->state();
    return state == QLowEnergyController::ConnectedState
        || state == QLowEnergyController::DiscoveringState
        || state == QLowEnergyController::DiscoveredState;
}

QString serviceErrorText(QLowEnergyService::ServiceError error)
{
    switch (error) {
    case QLowEnergyService::CharacteristicWriteError:
        return u"the printer refused the data"_s;
    case QLowEnergyService::OperationError:
        return u"the printer was not ready"_s;
    default:
        return u"Bluetooth error %1"_s.arg(int(error));
    }
}

} // namespace

// What is known about one printer's link. Held by shared pointer, so a suspended coroutine or a
// signal handler can keep using it.
struct QtBleClient::Link {
    QLowEnergyController *controller = nullptr; // a child of the client
    QList<QLowEnergyService *> services; // children of the controller, in discovery order
    // Set only after every service has been through its detail discovery; a disconnect clears it.
    bool servicesDiscovered = false;
    // Only ever counts up; a write compares it with the value it noted before sending.
    quint64 acknowledgedWrites = 0;
    // Empty means no failure. The service's error handler fills it and write() clears it before
    // sending.
    QString writeFailure;
};

QtBleClient::QtBleClient(QObject *parent)
    : BleClient(parent)
{
}

QtBleClient::~QtBleClient() = default;

QCoro::Task<> QtBleClient::startScan()
{
    if (!m_agent) {
        // Made on first use: on a machine without Bluetooth the agent complains when created.
        m_agent = new QBluetoothDeviceDiscoveryAgent(this);
        m_agent->setLowEnergyDiscoveryTimeout(0); // until stopped
        QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
            &QtBleClient::remember);
        QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
            [this](const QBluetoothDeviceInfo &info) { remember(info); });
        QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
            [this] { qWarning("Bluetooth scan: %s", qPrintable(m_agent->errorString())); });
    }
    // Stopping first makes a repeated call begin a new scan instead of leaving the running one as
    // it is.
    m_agent->stop();
    m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // Catches only what start() reports at once; errors that come later reach the log through
    // errorOccurred.
    if (m_agent->error() != QBluetoothDeviceDiscoveryAgent::NoError)
        throw BleClientError(m_agent->errorString().toStdString());
    announce(); // the devices known from earlier scans and links come first
    co_return;
}

QCoro::Task<> QtBleClient::stopScan()
{
    if (m_agent)
        m_agent->stop();
    co_return;
}

QCoro::Task<BleAdapterState> QtBleClient::adapterState()
{
    const QBluetoothLocalDevice adapter;
    if (!adapter.isValid())
        co_return BleAdapterState::unsupported;
    co_return adapter.hostMode() == QBluetoothLocalDevice::HostPoweredOff
        ? BleAdapterState::poweredOff
        : BleAdapterState::poweredOn;
}

bool QtBleClient::isConnected(const QString &address) const
{
    const Link *existing = existingLink(address);
    return existing && isLinked(existing->controller);
}

QCoro::Task<> QtBleClient::connectDevice(QString address)
{
    // link() creates the entry and its controller on first use. The QPointer lets the loop below
    // notice if the controller is deleted while this coroutine is suspended.
    QPointer<QLowEnergyController> controller = link(address)->controller;
    // An address already linked passes straight through, and an attempt still under way is joined,
    // not restarted.
    if (controller->state() == QLowEnergyController::UnconnectedState)
        controller->connectToDevice();
    // No time limit of its own: the caller bounds the attempt and abandons it by disconnecting.
    while (controller && !isLinked(controller)) {
        // Back in the unconnected state here means the attempt has ended. Without an error from
        // the controller, the link was simply closed.
        if (controller->state() == QLowEnergyController::UnconnectedState) {
            throw BleClientError(controller->error() == QLowEnergyController::NoError
                    ? "the connection was closed"
                    : controller->errorString().toStdString());
        }
        co_await qCoro(this, &QtBleClient::linkEvent);
    }
    announce();
}

QCoro::Task<> QtBleClient::disconnectDevice(QString address)
{
    Link *existing = existingLink(address);
    if (!existing)
        co_return;
    // Deleting the services clears the guards held in characteristics(), so a discovery in
    // progress ends with an error. The flag is reset with them, so the next characteristics() call
    // discovers afresh and does not report an empty list.
    qDeleteAll(std::exchange(existing->services, {}));
    existing->servicesDiscovered = false;
    QPointer<QLowEnergyController> controller = existing->controller;
    if (controller->state() != QLowEnergyController::UnconnectedState) {
        controller->disconnectFromDevice();
        const QDeadlineTimer deadline(kDisconnectLimit);
        // The deadline covers the whole wait: after an unrelated event at 1 s, the next wait gets
        // the remaining 2 s.
        while (controller && controller->state() != QLowEnergyController::UnconnectedState
            && !deadline.hasExpired()) {
            co_await qCoro(
                this, &QtBleClient::linkEvent, std::chrono::milliseconds(deadline.remainingTime()));
        }
    }
    announce();
}

QCoro::Task<QList<BleCharacteristic>> QtBleClient::characteristics(QString address)
{
    // Holding the shared pointer keeps the Link valid across the waits below.
    const std::shared_ptr<Link> l = m_links.value(address);
    if (!l || !isLinked(l->controller))
        throw BleClientError("the printer is not connected");
    QPointer<QLowEnergyController> controller = l->controller;

    // Runs once per connection; later calls go straight to building the list from the stored
    // services.
    if (!l->servicesDiscovered) {
        // A discovery cut short before is started over.
        qDeleteAll(std::exchange(l->services, {}));
        // The controller may already be in this state when an earlier call stopped during the
        // service details. Waiting on a new discovery is then unnecessary.
        if (controller->state() != QLowEnergyController::DiscoveredState) {
            controller->discoverServices();
            co_await waitUntil(controller, [controller] {
                return controller->state() == QLowEnergyController::DiscoveredState;
            });
        }
        // Services are examined one after another, each with its own time limit in waitUntil.
        for (const QBluetoothUuid &uuid : controller->services()) {
            QLowEnergyService *service = controller->createServiceObject(uuid, controller);
            if (!service)
                continue;
            l->services.append(service); // from here on a disconnect deletes it
            QObject::connect(
                service, &QLowEnergyService::stateChanged, this, &QtBleClient::linkEvent);
            QObject::connect(service, &QLowEnergyService::characteristicWritten, this, [this, l] {
                ++l->acknowledgedWrites;
                Q_EMIT linkEvent();
            });
            QObject::connect(service, &QLowEnergyService::errorOccurred, this,
                [this, l](QLowEnergyService::ServiceError error) {
                    qWarning("Bluetooth printer: %s", qPrintable(serviceErrorText(error)));
                    l->writeFailure = serviceErrorText(error);
                    Q_EMIT linkEvent();
                });
            service->discoverDetails();
            // A disconnect during the wait deletes the service, so the condition tests the guard
            // before touching it. An invalid service also ends the wait, without an error.
            const QPointer<QLowEnergyService> guard(service);
            co_await waitUntil(controller, [guard] {
                return !guard || guard->state() == QLowEnergyService::RemoteServiceDiscovered
                    || guard->state() == QLowEnergyService::InvalidService;
            });
            if (!guard)
                throw BleClientError("the printer disconnected");
        }
        l->servicesDiscovered = true;
    }

    QList<BleCharacteristic> found;
    for (const QLowEnergyService *service : std::as_const(l->services)) {
        for (const QLowEnergyCharacteristic &c : service->characteristics()) {
            // The last value tells whether the characteristic takes acknowledged writes, the kind
            // write() sends. One that only takes unacknowledged writes gets false.
            found.append({service->serviceUuid().toString(), c.uuid().toString(),
                bool(c.properties() & QLowEnergyCharacteristic::Write)});
        }
    }
    co_return found;
}

// Sends one chunk and returns once the printer acknowledges it. Needs an earlier characteristics()
// call on this connection, which fills the services searched here. The count and the failure text
// belong to the link, not to a single write, so writes to one printer must be awaited one at a
// time.
QCoro::Task<> QtBleClient::write(
    QString address, BleCharacteristic characteristic, QByteArray chunk)
{
    const std::shared_ptr<Link> l = m_links.value(address);
    if (!l || !isLinked(l->controller))
        throw BleClientError("the printer is not connected");
    const auto service
        = std::find_if(l->services.cbegin(), l->services.cend(), [&](const QLowEnergyService *s) {
              // Compared as text, in the same form characteristics() gave out.
              return s->serviceUuid().toString() == characteristic.serviceUuid;
          });
    if (service == l->services.cend())
        throw BleClientError("the printer's services were not discovered");
    const QLowEnergyCharacteristic target
        = (*service)->characteristic(QBluetoothUuid(characteristic.uuid));
    if (!target.isValid())
        throw BleClientError("the printer no longer offers its data channel");

    // Noted before sending: with 4 acknowledged so far, the wait ends when the count becomes 5. An
    // old failure text must be cleared as well, or it would end the wait at once.
    const quint64 before = l->acknowledgedWrites;
    l->writeFailure.clear();
    (*service)->writeCharacteristic(target, chunk, QLowEnergyService::WriteWithResponse);
    co_await waitUntil(l->controller,
        [l, before] { return l->acknowledgedWrites != before || !l->writeFailure.isEmpty(); });
    if (!l->writeFailure.isEmpty())
        throw BleClientError(l->writeFailure.toStdString());
}

// The condition is checked before the link and the deadline, so a result that is already there
// counts even if the link has just dropped. The limit covers the whole wait: an event after 4 s
// that does not satisfy the condition leaves 6 s, not a new 10 s.
QCoro::Task<> QtBleClient::waitUntil(
    QPointer<QLowEnergyController> controller, std::function<bool()> done)
{
    const QDeadlineTimer deadline(kStepLimit);
    while (!done()) {
        if (!controller || !isLinked(controller))
            throw BleClientError("the printer disconnected");
        if (deadline.hasExpired())
            throw BleClientError("the printer stopped answering");
        // Wakes on an event or when the remaining time is up; the loop then decides which it was.
        co_await qCoro(
            this, &QtBleClient::linkEvent, std::chrono::milliseconds(deadline.remainingTime()));
    }
}

// Handles both new and updated devices. Devices without a name are skipped, and a known one is
// replaced in place, so the list keeps its order.
void QtBleClient::remember(const QBluetoothDeviceInfo &info)
{
    if (info.name().trimmed().isEmpty())
        return;
    const QString address = addressOf(info);
    const auto known = std::find_if(m_seen.begin(), m_seen.end(),
        [&](const QBluetoothDeviceInfo &seen) { return addressOf(seen) == address; });
    if (known != m_seen.end())
        *known = info;
    else
        m_seen.append(info);
    announce();
}

// Sends the complete list each time, scanned devices first, with the connection state read afresh.
void QtBleClient::announce()
{
    QList<BlePrinterDevice> devices;
    QStringList listed;
    for (const QBluetoothDeviceInfo &info : std::as_const(m_seen)) {
        const QString address = addressOf(info);
        listed.append(address);
        const bool ble
            = info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration;
        devices.append({address, info.name(),
            ble ? BleConnectionType::ble : BleConnectionType::classic, isConnected(address)});
    }
    // Printers linked by address alone (the saved printer) are known too.
    for (auto it = m_links.cbegin(); it != m_links.cend(); ++it) {
        // These have no name to show, since no scan result holds one, and a scanned address is not
        // listed twice.
        if (!listed.contains(it.key()))
            devices.append({it.key(), std::nullopt, BleConnectionType::ble, isConnected(it.key())});
    }
    Q_EMIT devicesChanged(devices);
}

// Prefers the scan's own record, which holds what the system reported. Otherwise a record is built
// from the address alone, so a saved printer can be linked without scanning first.
QBluetoothDeviceInfo QtBleClient::deviceInfo(const QString &address) const
{
    for (const QBluetoothDeviceInfo &info : m_seen) {
        if (addressOf(info) == address)
            return info;
    }
    // A device Windows paired is saved by its instance id, which carries the MAC address.
    static const QRegularExpression pairedId(
        u"DEV_([0-9A-F]{12})"_s, QRegularExpression::CaseInsensitiveOption);
    QString mac = address;
    if (const auto match = pairedId.match(address); match.hasMatch()) {
        // Twelve digits beginning 0a1b are put in upper case and split into pairs, giving 0A:1B
        // and so on, the form QBluetoothAddress parses.
        const QString hex = match.captured(1).toUpper();
        QStringList pairs;
        for (int i = 0; i < hex.size(); i += 2)
            pairs.append(hex.mid(i, 2));
        mac = pairs.join(u':');
    }
    const QBluetoothAddress parsed(mac);
    // Text that is no MAC address is taken as a device UUID, the form addressOf gives on macOS.
    QBluetoothDeviceInfo info = parsed.isNull()
        ? QBluetoothDeviceInfo(QBluetoothUuid(address), QString(), 0)
        : QBluetoothDeviceInfo(parsed, QString(), 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    return info;
}

// Finds the link for an address or creates it with its controller, without connecting. The slot is
// a reference into m_links, so nothing may be inserted there before the return.
std::shared_ptr<QtBleClient::Link> QtBleClient::link(const QString &address)
{
    std::shared_ptr<Link> &slot = m_links[address];
    if (!slot) {
        slot = std::make_shared<Link>();
        slot->controller = QLowEnergyController::createCentral(deviceInfo(address), this);
        // The device list goes out before the waiting coroutines are woken.
        QObject::connect(slot->controller, &QLowEnergyController::stateChanged, this, [this] {
            announce();
            Q_EMIT linkEvent();
        });
        QObject::connect(slot->controller, &QLowEnergyController::errorOccurred, this,
            [this, controller = slot->controller] {
                qWarning("Bluetooth printer link: %s", qPrintable(controller->errorString()));
                Q_EMIT linkEvent();
            });
    }
    return slot;
}

// Unlike link(), this adds nothing: an unknown address gives null. The pointer is not an owner,
// and stays valid as long as the entry is in m_links.
QtBleClient::Link *QtBleClient::existingLink(const QString &address) const
{
    return m_links.value(address).get();
}
