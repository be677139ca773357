#pragma once

// The BLE client on Qt Bluetooth: a low-energy discovery agent for scanning, and one
// QLowEnergyController per printer for links, service discovery and acknowledged writes.
// Problems are logged to the debug console and thrown as BleClientError.

#include "services/ble_client.h"

#include <QBluetoothDeviceInfo>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class QBluetoothDeviceDiscoveryAgent;
class QLowEnergyController;
class QLowEnergyService;

class QtBleClient : public BleClient
{
    Q_OBJECT

public:
    explicit QtBleClient(QObject *parent = nullptr);
    ~QtBleClient() override;

    QCoro::Task<> startScan() override;
    QCoro::Task<> stopScan() override;
    QCoro::Task<BleAdapterState> adapterState() override;

    bool isConnected(const QString &address) const override;
    QCoro::Task<> connectDevice(QString address) override;
    QCoro::Task<> disconnectDevice(QString address) override;
    QCoro::Task<QList<BleCharacteristic>> characteristics(QString address) override;
    QCoro::Task<> write(
        QString address, BleCharacteristic characteristic, QByteArray chunk) override;

Q_SIGNALS:
    // Any change on a link: its state, a finished discovery, an acknowledged or failed write.
    // Waits re-check their condition on each.
    void linkEvent();

private:
    struct Link;

    // Waits until `done` holds, re-checking on every link event. Throws when the link drops or a
    // step takes too long.
    QCoro::Task<> waitUntil(QPointer<QLowEnergyController> controller, std::function<bool()> done);
    void remember(const QBluetoothDeviceInfo &info);
    void announce();
    QBluetoothDeviceInfo deviceInfo(const QString &address) const;
    std::shared_ptr<Link> link(const QString &address);
    Link *existingLink(const QString &address) const;

    QBluetoothDeviceDiscoveryAgent *m_agent = nullptr;
    QList<QBluetoothDeviceInfo> m_seen; // in the order first seen
    QHash<QString, std::shared_ptr<Link>> m_links;
};
