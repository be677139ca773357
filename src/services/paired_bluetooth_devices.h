#pragma once

// Bluetooth devices the operating system has paired. Many receipt printers are Classic Bluetooth
// devices that never show up in a BLE scan, so the picker offers these too. Windows is asked
// through PowerShell, Linux through BlueZ on the system bus; every failure gives an empty list.

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

struct PairedBluetoothDevice {
    QString name; // the friendly name
    QString id; // Windows: the device instance id (BTHENUM\DEV_…); Linux: the MAC address

    bool operator==(const PairedBluetoothDevice &) const = default;
};

// Sorted by name regardless of case; never throws.
QCoro::Task<QList<PairedBluetoothDevice>> listPairedBluetoothDevices();

// The PowerShell query's JSON: "null" or nothing, one object, or a list of objects with "name" and
// "id". Entries without both are skipped. Throws nlohmann::json::parse_error for text that is not
// JSON.
QList<PairedBluetoothDevice> parsePairedDevicesJson(const QString &output);

// Keeps the first device of each Bluetooth address (the hex digits after "DEV_" in the id, any
// case; the whole id when there are none), then sorts by name regardless of case.
QList<PairedBluetoothDevice> uniqueSortedPairedDevices(const QList<PairedBluetoothDevice> &devices);

// powershell.exe's arguments for the query, the command text exactly as Windows needs it.
QStringList pairedDevicesPowerShellArguments();

// Runs the query program without a shell and reads its output as the PowerShell JSON; a program
// that cannot start, fails or prints something else gives an empty list.
QCoro::Task<QList<PairedBluetoothDevice>> pairedDevicesFromProcess(
    QString program, QStringList arguments);

// BlueZ's managed objects: object path → interface name → properties.
using BlueZObjects = QMap<QString, QMap<QString, QVariantMap>>;

// The paired devices among BlueZ's objects: the alias (else the name) and the address.
QList<PairedBluetoothDevice> pairedDevicesFromBlueZ(const BlueZObjects &objects);
