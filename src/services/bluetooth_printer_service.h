#pragma once

// The program's one gateway to Bluetooth receipt printers: scanning for the picker, and connect,
// write and disconnect for print jobs. The platform client underneath only moves data; the rules
// (time limits, 47-byte writes, what counts as "Bluetooth is off") live here.

#include "services/ble_client.h"
#include "services/paired_bluetooth_devices.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

// A scan that cannot start; what() is the sentence to show.
class BluetoothScanException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The devices the current scan has seen, BLE ones only, announced whole on every change.
class BleDeviceStream : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void devicesChanged(const QList<BlePrinterDevice> &devices);
};

// Tests shorten these; the defaults are what printers in the field need.
struct BleTiming {
    std::chrono::milliseconds connectLimit{10'000};
    std::chrono::milliseconds adapterPollInterval{250};
    // Small printers' buffers keep up when writes are spaced out.
    std::chrono::milliseconds writeGap{10};
};

class BluetoothPrinterService
{
public:
    explicit BluetoothPrinterService(std::unique_ptr<BleClient> client, BleTiming timing = {});
    ~BluetoothPrinterService();

    // The shared instance on the platform's Bluetooth stack, made on first use; lives for the
    // process.
    static BluetoothPrinterService &instance();

    // Throws BluetoothScanException when Bluetooth is off or missing; other failures of the
    // platform pass through as BleClientError.
    QCoro::Task<> startScan();
    // False only when the adapter is known to be off or missing; true when in doubt.
    QCoro::Task<bool> canScan();
    BleDeviceStream &bleDevicesStream() { return *m_stream; }
    QCoro::Task<> stopScan();

    // True at once for a device already connected; false when the link fails or takes longer
    // than the connect limit. Never throws.
    QCoro::Task<bool> connect(BlePrinterDevice device);
    QCoro::Task<> disconnect(BlePrinterDevice device);
    // Writes the bytes in 47-byte pieces to the first writable characteristic, each acknowledged
    // before the next. Throws PrinterConnectionException when the device offers no writable
    // characteristic or a write fails: a receipt that did not reach the printer is never reported
    // as printed.
    QCoro::Task<> printRaw(BlePrinterDevice device, QByteArray bytes);

    static BlePrinterDevice deviceFrom(QString address, std::optional<QString> name);
    static BlePrinterDevice deviceFromPaired(const PairedBluetoothDevice &device);

private:
    QCoro::Task<BleAdapterState> waitForAvailability();

    std::unique_ptr<BleClient> m_client;
    BleTiming m_timing;
    std::unique_ptr<BleDeviceStream> m_stream;
};
