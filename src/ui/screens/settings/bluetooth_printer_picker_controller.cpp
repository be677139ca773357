/*
 * Merges scanned and paired Bluetooth devices and the saved printer into one list, and connects
 * the entry the user picks. scanNow() fills m_scanned and m_paired, and refreshAvailableDevices()
 * rebuilds m_devices from both, so m_devices is derived and must not be edited directly. The
 * choice is held as an id rather than a row, which lets it survive rebuilding and sorting. The
 * coroutines can outlive the controller: each takes a QPointer first and checks it after a
 * co_await before touching a member again.
 */
#include "bluetooth_printer_picker_controller.h"

#include "interface_context.h"
#include "utils/caught.h"

#include <QCoroTimer>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Paired audio gear, phones and input devices, whatever else their names say.
const QStringList kNotPrinterWords{u"mouse"_s, u"airpod"_s, u"iphone"_s, u"galaxy"_s, u"tws"_s,
    u"headset"_s, u"hands-free"_s, u"avrcp"_s, u"a2dp"_s, u"phone"_s, u"buds"_s, u"watch"_s,
    u"keyboard"_s, u"speaker"_s, u" accounts"_s, u"nap service"_s};

// What receipt printers call themselves: kinds, makers and model prefixes.
const QStringList kPrinterWords{u"printer"_s, u"pos"_s, u"receipt"_s, u"thermal"_s, u"esc"_s,
    u"r001"_s, u"rp-"_s, u"tm-"_s, u"xp-"_s, u"star"_s, u"epson"_s, u"bixolon"_s, u"mpt"_s,
    u"gprinter"_s, u"zjiang"_s, u"munbyn"_s, u"inner"_s, u"ks-r"_s, u"spp"_s, u"p110"_s, u"pos-"_s};

// Plain case-sensitive substring search: the word lists are lower case, so the text must be
// lowered first.
bool containsAny(const QString &text, const QStringList &words)
{
    return std::any_of(
        words.begin(), words.end(), [&](const QString &word) { return text.contains(word); });
}

// Exclusions are tested first and win: "POS Speaker" is rejected although it contains "pos".
// "BT-58" has no word from either list and passes by the model pattern, which needs the original
// capitals, so it runs on the trimmed name and not on `lower`.
bool looksLikePrinter(const QString &pairedName)
{
    // Model codes such as MPT-II or BT-58 carry no printer word.
    static const QRegularExpression modelCode(u"^[A-Z]{2,}[-_][A-Z0-9\\-]+$"_s);
    const QString lower = pairedName.toLower();
    if (containsAny(lower, kNotPrinterWords))
        return false;
    return containsAny(lower, kPrinterWords) || modelCode.match(pairedName.trimmed()).hasMatch();
}

// Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be null,
// so call this only once a failure is known.
bool isScanRefusal(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BluetoothScanException &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

BluetoothPrinterPickerController::BluetoothPrinterPickerController(QObject *parent)
    : BluetoothPrinterPickerController(InterfaceContext::appState(),
        {BluetoothPrinterService::instance(), &listPairedBluetoothDevices}, defaultScanDuration,
        parent)
{
}

BluetoothPrinterPickerController::BluetoothPrinterPickerController(
    AppState &state, Backend backend, std::chrono::milliseconds scanDuration, QObject *parent)
    : ScreenController(state, parent)
    , m_backend(std::move(backend))
    , m_scanDuration(scanDuration)
{
}

BluetoothPrinterPickerController::~BluetoothPrinterPickerController()
{
    if (m_scanning)
        stopScan(); // the service lives on and finishes stopping by itself
}

// A new saved address also replaces the current choice. Setting the same address again returns
// early, which leaves a different, not yet connected choice alone.
void BluetoothPrinterPickerController::setSavedAddress(const QString &address)
{
    if (address == m_savedAddress)
        return;
    m_savedAddress = address;
    m_selectedId = address.isEmpty() ? std::nullopt : std::optional(address);
    refreshAvailableDevices();
}

// The list is rebuilt because the saved name labels the row added for a saved printer that neither
// source reports.
void BluetoothPrinterPickerController::setSavedName(const QString &name)
{
    if (name == m_savedName)
        return;
    m_savedName = name;
    refreshAvailableDevices();
}

QVariantList BluetoothPrinterPickerController::deviceRows() const
{
    QVariantList rows;
    for (const DiscoveredDevice &device : m_devices)
        rows.append(QVariantMap{{u"id"_s, device.id}, {u"name"_s, device.name}});
    return rows;
}

int BluetoothPrinterPickerController::selectedIndex() const
{
    if (!m_selectedId)
        return -1;
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
        [&](const DiscoveredDevice &device) { return device.id == *m_selectedId; });
    return found == m_devices.end() ? -1 : int(found - m_devices.begin());
}

QString BluetoothPrinterPickerController::hint() const
{
    return m_scanning ? u"Scanning…"_s : u"Select a printer"_s;
}

// The count includes the saved printer's own row. During a scan an empty list reads "0 printers
// available"; one entry drops the plural "s".
QString BluetoothPrinterPickerController::availability() const
{
    const qsizetype count = m_devices.size();
    if (count == 0 && !m_scanning)
        return u"No printers found yet — tap Scan for printers"_s;
    return u"%1 printer%2 available"_s.arg(count).arg(count == 1 ? u""_s : u"s"_s);
}

// An empty m_selectedId compares unequal to any address, so no choice gives an empty text too.
QString BluetoothPrinterPickerController::usingText() const
{
    if (m_savedAddress.isEmpty() || m_selectedId != m_savedAddress)
        return {};
    return u"Using "_s + (m_savedName.isEmpty() ? u"selected printer"_s : m_savedName);
}

bool BluetoothPrinterPickerController::canConnect() const
{
    return m_selectedId && *m_selectedId != m_savedAddress;
}

// A QCoro task runs at once up to its first suspension, so m_scanning is already true when
// scanNow() hands back its task, and a second tap is turned away here.
void BluetoothPrinterPickerController::scan()
{
    if (!m_scanning && !m_connecting)
        launch(scanNow());
}

void BluetoothPrinterPickerController::choose(int index)
{
    if (index < 0 || index >= m_devices.size())
        return;
    m_selectedId = m_devices[index].id;
    m_status.clear();
    Q_EMIT changed();
}

void BluetoothPrinterPickerController::connectSelected()
{
    if (!m_connecting)
        launch(connectNow());
}

// Drops a choice left from before and returns to the saved printer, or to none.
void BluetoothPrinterPickerController::start()
{
    m_selectedId = m_savedAddress.isEmpty() ? std::nullopt : std::optional(m_savedAddress);
    scan();
}

// Stops any earlier scan, subscribes, lists paired devices, scans for m_scanDuration, then stops
// again. A refused scan still ends normally with the paired printers; another failure is rethrown
// to the caller after cleaning up.
QCoro::Task<> BluetoothPrinterPickerController::scanNow()
{
    QPointer self(this);
    m_scanning = true;
    m_status = u"Scanning for available printers…"_s;
    // Only the scanned devices are forgotten; paired ones from the last run stay listed until the
    // new answer replaces them.
    m_scanned.clear();
    refreshAvailableDevices();
    // Ends the previous subscription as well; otherwise a repeated scan would handle each device
    // list twice.
    co_await stopScan();
    if (!self)
        co_return;
    // Connected before startScan() so that the first results are not missed. Each signal replaces
    // m_scanned as a whole, so nothing is merged here.
    m_subscription = QObject::connect(&m_backend.service.bleDevicesStream(),
        &BleDeviceStream::devicesChanged, this, [this](const QList<BlePrinterDevice> &devices) {
            m_scanned = devices;
            refreshAvailableDevices();
        });
    // Asked for before the scan starts, so these printers are on the list even if scanning is
    // refused.
    QList<PairedBluetoothDevice> paired = co_await m_backend.pairedDevices();
    if (!self)
        co_return;
    m_paired = std::move(paired);
    refreshAvailableDevices();

    const Failure failed = co_await failureOf(m_backend.service.startScan());
    if (!self)
        co_return;
    if (!failed) {
        co_await QCoro::sleepFor(m_scanDuration); // devices arrive meanwhile
        if (!self)
            co_return;
    } else if (!isScanRefusal(failed.error)) {
        co_await stopScan();
        if (self) {
            m_scanning = false;
            m_status.clear(); // the failure's notice says what happened
            Q_EMIT changed();
        }
        // Uses only the local `failed`, so it is valid even when the controller is gone.
        std::rethrow_exception(failed.error);
    }
    // With Bluetooth off, the paired printers listed so far are still worth offering.
    if (failed && m_devices.isEmpty()) {
        m_status = failureText(failed.error);
    } else {
        refreshAvailableDevices();
        m_status = m_devices.isEmpty()
            ? u"No printers found. Turn the printer on, keep it nearby, and scan again."_s
            : QString();
    }
    Q_EMIT changed();
    co_await stopScan();
    if (!self)
        co_return;
    // Cleared only after the stop has finished, so scan() cannot start a new run while the old one
    // is still stopping.
    m_scanning = false;
    Q_EMIT changed();
}

// Connects the chosen entry and reports it through selected(). An id that is no longer listed ends
// the call with nothing changed.
QCoro::Task<> BluetoothPrinterPickerController::connectNow()
{
    QPointer self(this);
    const DiscoveredDevice *found = m_selectedId ? deviceById(*m_selectedId) : nullptr;
    if (!found)
        co_return;
    // A copy, because a running scan can rebuild m_devices during the connection attempt and leave
    // `found` dangling.
    const DiscoveredDevice entry = *found;
    m_connecting = true;
    m_status = u"Connecting to %1…"_s.arg(entry.name);
    Q_EMIT changed();

    // Settled before the co_await, since a scan may replace m_paired meanwhile and invalidate the
    // iterator.
    const auto paired = std::find_if(m_paired.begin(), m_paired.end(),
        [&](const PairedBluetoothDevice &device) { return device.id == entry.id; });
    const bool isPaired = paired != m_paired.end();
    // A scanned printer as the scan described it; a paired one by its system id.
    BlePrinterDevice target = BluetoothPrinterService::deviceFrom(entry.id, entry.name);
    if (entry.ble)
        target = *entry.ble;
    else if (isPaired)
        target = BluetoothPrinterService::deviceFromPaired(*paired);
    const bool connected = co_await m_backend.service.connect(target); // never throws
    if (!self)
        co_return;
    m_connecting = false;
    if (connected) {
        // The link stays open; the printer reuses or reopens it at print time.
        Q_EMIT selected(entry.id, entry.name);
        m_status = u"Connected to "_s + entry.name;
        showNotice(m_status);
    } else if (isPaired) {
        // Classic Bluetooth printers never answer over BLE but may still print through the
        // system, so the choice is kept.
        Q_EMIT selected(entry.id, entry.name);
        m_status = entry.name
            + u" is saved but could not open a BLE link. For Classic Bluetooth printers, use "
              "Windows / macOS system printer."_s;
        showNotice(u"Printer saved. If test print fails, switch to Windows / macOS system "
                   "printer."_s);
    } else {
        // selected() is not emitted here, so the printer saved before stays in place.
        m_status = u"Could not connect. Scan again or use system printer."_s;
    }
    Q_EMIT changed();
}

// Sources go in by rising priority: scanned devices, then paired ones that look like printers,
// then the saved address only if its id is still absent. Scanned devices are not filtered by name.
void BluetoothPrinterPickerController::refreshAvailableDevices()
{
    // Keyed by id: a later entry with the same id replaces the earlier one. A printer both
    // scanned and paired shows twice, under its BLE address and under its system id.
    QMap<QString, DiscoveredDevice> byId;
    for (const BlePrinterDevice &device : m_scanned) {
        // Without an address there is no key to list, choose or connect the device by.
        if (device.address.isEmpty())
            continue;
        const QString name
            = device.name && !device.name->isEmpty() ? *device.name : u"Bluetooth printer"_s;
        byId.insert(device.address, {name, device.address, device});
    }
    for (const PairedBluetoothDevice &device : m_paired) {
        if (looksLikePrinter(device.name))
            byId.insert(device.id, {device.name, device.id, std::nullopt});
    }
    if (!m_savedAddress.isEmpty() && !byId.contains(m_savedAddress)) {
        byId.insert(m_savedAddress,
            {m_savedName.isEmpty() ? u"Saved printer"_s : m_savedName, m_savedAddress,
                std::nullopt});
    }
    m_devices = byId.values();
    // byId.values() comes in id order and the stable sort keeps it for equal names, so two devices
    // both called "Bluetooth printer" do not swap places between refreshes.
    std::stable_sort(m_devices.begin(), m_devices.end(),
        [](const DiscoveredDevice &a, const DiscoveredDevice &b) {
            return a.name.toLower() < b.name.toLower();
        });
    Q_EMIT changed();
}

// Disconnects first, so lists that arrive while the service is stopping are ignored. With no
// subscription yet the disconnect does nothing. This is no coroutine itself: it passes on the
// service's task, which does not need the controller afterwards.
QCoro::Task<> BluetoothPrinterPickerController::stopScan()
{
    QObject::disconnect(m_subscription);
    return m_backend.service.stopScan();
}

// The pointer goes into m_devices and is good only until the next refreshAvailableDevices().
const BluetoothPrinterPickerController::DiscoveredDevice *
BluetoothPrinterPickerController::deviceById(const QString &id) const
{
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
        [&](const DiscoveredDevice &device) { return device.id == id; });
    return found == m_devices.end() ? nullptr : &*found;
}
