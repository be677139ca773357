#pragma once

// The platform's Bluetooth Low Energy client as the printer service needs it: discovery, links,
// and GATT writes. Kept this small so the service's own rules (time limits, chunking, messages)
// can be driven by a stand-in in tests; the Qt Bluetooth client is the real one.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

enum class BleConnectionType { ble, classic };

// A printer as discovery and the settings know it. The address is the platform's device id as
// text (a MAC address on Linux and Windows, a UUID on macOS).
struct BlePrinterDevice {
    QString address;
    std::optional<QString> name;
    BleConnectionType connectionType = BleConnectionType::ble;
    bool connected = false;

    bool operator==(const BlePrinterDevice &) const = default;
};

enum class BleAdapterState { poweredOn, poweredOff, unsupported, unknown };

// One characteristic of a connected device, in the order discovery found it.
struct BleCharacteristic {
    QString serviceUuid;
    QString uuid;
    bool canWrite = false; // offers the acknowledged "write" property

    bool operator==(const BleCharacteristic &) const = default;
};

// What the platform said when an operation failed.
class BleClientError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class BleClient : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Lists the devices already known, then keeps adding advertising devices that carry a name;
    // every change is announced with the whole list. Throws BleClientError when the platform
    // cannot scan (no adapter, adapter off).
    virtual QCoro::Task<> startScan() = 0;
    // Never throws.
    virtual QCoro::Task<> stopScan() = 0;
    virtual QCoro::Task<BleAdapterState> adapterState() = 0;

    virtual bool isConnected(const QString &address) const = 0;
    // Completes once the device reports itself connected; throws BleClientError when the attempt
    // fails. May wait indefinitely: the caller bounds it, and abandons it with disconnectDevice.
    virtual QCoro::Task<> connectDevice(QString address) = 0;
    // Closes the link, or abandons an attempt in progress. Never throws.
    virtual QCoro::Task<> disconnectDevice(QString address) = 0;
    // The connected device's characteristics in discovery order. Throws BleClientError.
    virtual QCoro::Task<QList<BleCharacteristic>> characteristics(QString address) = 0;
    // Completes when the device acknowledged the write. Throws BleClientError.
    virtual QCoro::Task<> write(QString address, BleCharacteristic characteristic, QByteArray chunk)
        = 0;

Q_SIGNALS:
    void devicesChanged(const QList<BlePrinterDevice> &devices);
};
