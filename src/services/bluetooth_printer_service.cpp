/*
 * Drives a receipt printer through a BleClient: scan, connect, then send the bytes in small
 * acknowledged chunks. connect() races the link attempt against a timer and answers true or false,
 * while scan and print failures come out as exceptions. Device lists reach listeners through a
 * stream object the service owns, which passes on BLE devices only. printRaw() does not open a
 * link itself, so connect() has to succeed first.
 */
#include "bluetooth_printer_service.h"

#include "services/printer_connection_exception.h"
#include "services/qt_ble_client.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kWriteChunk = 47;
constexpr int kAdapterStateQuestions = 8;

const char kBluetoothOff[] = "Bluetooth appears to be turned off. Enable it in Windows Settings "
                             "\u2192 Bluetooth & devices.";

QString displayName(const BlePrinterDevice &device)
{
    return device.name && !device.name->isEmpty() ? *device.name : device.address;
}

// Both the timer and the connection attempt end here. The first call fixes the answer and a later
// one does nothing, since a finished promise takes no second result.
void settle(QPromise<bool> &outcome, bool connected)
{
    if (outcome.future().isFinished())
        return;
    outcome.addResult(connected);
    outcome.finish();
}

// Runs detached: the attempt may outlive the caller's time limit, and its late answer is dropped.
QCoro::Task<> reportConnection(QCoro::Task<> attempt, std::shared_ptr<QPromise<bool>> outcome)
{
    bool connected = false;
    try {
        co_await std::move(attempt);
        connected = true;
    } catch (const std::exception &e) {
        qWarning("Bluetooth printer connection failed: %s", e.what());
    }
    settle(*outcome, connected);
}

} // namespace

BluetoothPrinterService::BluetoothPrinterService(
    std::unique_ptr<BleClient> client, BleTiming timing)
    : m_client(std::move(client))
    , m_timing(timing)
    , m_stream(std::make_unique<BleDeviceStream>())
{
    // The stream is the receiver context, so the connection ends with it and the captured raw
    // pointer is not used after its destruction.
    QObject::connect(m_client.get(), &BleClient::devicesChanged, m_stream.get(),
        [stream = m_stream.get()](const QList<BlePrinterDevice> &devices) {
            QList<BlePrinterDevice> ble;
            std::copy_if(devices.begin(), devices.end(), std::back_inserter(ble),
                [](const BlePrinterDevice &d) {
                    return d.connectionType == BleConnectionType::ble;
                });
            Q_EMIT stream->devicesChanged(ble);
        });
}

BluetoothPrinterService::~BluetoothPrinterService() = default;

BluetoothPrinterService &BluetoothPrinterService::instance()
{
    // Never destroyed: the platform's Bluetooth objects must not outlive the application object.
    static auto *shared = new BluetoothPrinterService(std::make_unique<QtBleClient>());
    return *shared;
}

QCoro::Task<> BluetoothPrinterService::startScan()
{
    // C++ does not allow co_await inside a catch block, so the failure is kept here and the
    // adapter is asked afterwards. The original exception is rethrown unless the adapter turns out
    // to be off or unsupported.
    std::exception_ptr failure;
    try {
        co_await m_client->startScan();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!co_await canScan())
        throw BluetoothScanException(kBluetoothOff);
    std::rethrow_exception(failure);
}

QCoro::Task<bool> BluetoothPrinterService::canScan()
{
    try {
        const BleAdapterState state = co_await waitForAvailability();
        co_return state != BleAdapterState::poweredOff &&state != BleAdapterState::unsupported;
    } catch (...) {
        // When the state cannot be read, the adapter is not blamed and startScan() passes on the
        // scan's own failure.
        co_return true;
    }
}

QCoro::Task<BleAdapterState> BluetoothPrinterService::waitForAvailability()
{
    // Right after start-up the platform may not know yet; give it about two seconds.
    for (int question = 0; question < kAdapterStateQuestions; ++question) {
        const BleAdapterState state = co_await m_client->adapterState();
        if (state != BleAdapterState::unknown)
            co_return state;
        co_await QCoro::sleepFor(m_timing.adapterPollInterval);
    }
    // canScan() counts unknown as able to scan.
    co_return BleAdapterState::unknown;
}

QCoro::Task<> BluetoothPrinterService::stopScan()
{
    co_await m_client->stopScan();
}

QCoro::Task<bool> BluetoothPrinterService::connect(BlePrinterDevice device)
{
    if (m_client->isConnected(device.address))
        co_return true;

    // Whichever comes first, the link or the time limit, answers.
    auto outcome = std::make_shared<QPromise<bool>>();
    QFuture<bool> answer = outcome->future();
    outcome->start();
    // The lambda shares ownership of the promise, so the promise still exists if the timer fires
    // after connect() has returned.
    QTimer::singleShot(
        m_timing.connectLimit, m_client.get(), [outcome] { settle(*outcome, false); });
    reportConnection(m_client->connectDevice(device.address), outcome);

    const bool connected = co_await answer;
    if (!connected)
        co_await m_client->disconnectDevice(device.address); // abandons a pending attempt
    co_return connected;
}

QCoro::Task<> BluetoothPrinterService::disconnect(BlePrinterDevice device)
{
    co_await m_client->disconnectDevice(device.address);
}

QCoro::Task<> BluetoothPrinterService::printRaw(BlePrinterDevice device, QByteArray bytes)
{
    const QString who = displayName(device);
    auto failed = [&who](const char *reason) {
        return PrinterConnectionException(
            u"Could not print to %1: %2. Check that the printer is on "
            "and nearby, then print again."_s.arg(who, QString::fromUtf8(reason))
                .toStdString());
    };

    // Declared outside the try because the iterator found below points into this list during every
    // write.
    QList<BleCharacteristic> characteristics;
    try {
        characteristics = co_await m_client->characteristics(device.address);
    } catch (const BleClientError &e) {
        throw failed(e.what());
    }
    // The first writable characteristic in discovery order is taken, whichever service it belongs
    // to.
    const auto writable = std::find_if(characteristics.begin(), characteristics.end(),
        [](const BleCharacteristic &c) { return c.canWrite; });
    if (writable == characteristics.end()) {
        throw PrinterConnectionException(
            u"Could not print to %1: it offers no channel that accepts "
            "data. Open Settings, scan again, and choose your receipt "
            "printer."_s.arg(who)
                .toStdString());
    }

    // 100 bytes go out as 47, 47 and 6, with a pause before the second and the third. Empty input
    // writes nothing.
    for (qsizetype offset = 0; offset < bytes.size(); offset += kWriteChunk) {
        if (offset > 0)
            co_await QCoro::sleepFor(m_timing.writeGap);
        // Each chunk is acknowledged before the next one is sent. A failure stops the job there,
        // with the earlier chunks already delivered.
        try {
            co_await m_client->write(device.address, *writable, bytes.mid(offset, kWriteChunk));
        } catch (const BleClientError &e) {
            throw failed(e.what());
        }
    }
}

// The connection type keeps its default, ble, and connected stays false.
BlePrinterDevice BluetoothPrinterService::deviceFrom(QString address, std::optional<QString> name)
{
    return {.address = std::move(address), .name = std::move(name)};
}

BlePrinterDevice BluetoothPrinterService::deviceFromPaired(const PairedBluetoothDevice &device)
{
    return {.address = device.id, .name = device.name};
}
