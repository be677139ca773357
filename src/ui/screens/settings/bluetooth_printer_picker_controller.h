#pragma once

// Choosing a Bluetooth receipt printer: nearby BLE printers from a scan and the printers the
// system has paired, one list sorted by name; the chosen one is connected and handed to the
// settings draft as an address and a name.

#include "screens/screen_controller.h"
#include "services/bluetooth_printer_service.h"

#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

class BluetoothPrinterPickerController : public ScreenController
{
    Q_OBJECT
    QML_ELEMENT
    // The settings draft's printer; empty when none is chosen.
    Q_PROPERTY(QString savedAddress READ savedAddress WRITE setSavedAddress NOTIFY changed)
    Q_PROPERTY(QString savedName READ savedName WRITE setSavedName NOTIFY changed)
    // [{id, name}] sorted by name.
    Q_PROPERTY(QVariantList devices READ deviceRows NOTIFY changed)
    // The chosen entry's place in `devices`; -1 when it is not listed or nothing is chosen.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    // The line under the controls; empty when there is none.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString availability READ availability NOTIFY changed)
    // "Using …" when the chosen entry is the saved printer, else empty.
    Q_PROPERTY(QString usingText READ usingText NOTIFY changed)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY changed)

public:
    // Where printers come from; tests give a service over a stand-in client and a fixed list.
    struct Backend {
        BluetoothPrinterService &service;
        std::function<QCoro::Task<QList<PairedBluetoothDevice>>()> pairedDevices;
    };

    // One entry of the list. `ble` is present for scanned devices.
    struct DiscoveredDevice {
        QString name;
        QString id; // a BLE address, a paired device's system id, or the saved address
        std::optional<BlePrinterDevice> ble;

        bool operator==(const DiscoveredDevice &) const = default;
    };

    static constexpr std::chrono::seconds defaultScanDuration{8};

    explicit BluetoothPrinterPickerController(QObject *parent = nullptr);
    BluetoothPrinterPickerController(AppState &state, Backend backend,
        std::chrono::milliseconds scanDuration = defaultScanDuration, QObject *parent = nullptr);
    // Stops a scan still running.
    ~BluetoothPrinterPickerController() override;

    QString savedAddress() const { return m_savedAddress; }
    void setSavedAddress(const QString &address);
    QString savedName() const { return m_savedName; }
    void setSavedName(const QString &name);
    const QList<DiscoveredDevice> &devices() const { return m_devices; }
    QVariantList deviceRows() const;
    int selectedIndex() const;
    bool scanning() const { return m_scanning; }
    bool connecting() const { return m_connecting; }
    QString status() const { return m_status; }
    QString hint() const;
    QString availability() const;
    QString usingText() const;
    bool canConnect() const;

    Q_INVOKABLE void scan();
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void connectSelected();

    // Chooses the saved printer and scans.
    void start() override;
    QCoro::Task<> scanNow();
    QCoro::Task<> connectNow();

Q_SIGNALS:
    void changed();
    void selected(const QString &address, const QString &name);

private:
    void refreshAvailableDevices();
    QCoro::Task<> stopScan();
    const DiscoveredDevice *deviceById(const QString &id) const;

    Backend m_backend;
    std::chrono::milliseconds m_scanDuration;
    QString m_savedAddress;
    QString m_savedName;
    QList<BlePrinterDevice> m_scanned;
    QList<PairedBluetoothDevice> m_paired;
    QList<DiscoveredDevice> m_devices;
    std::optional<QString> m_selectedId;
    bool m_scanning = false;
    bool m_connecting = false;
    QString m_status;
    QMetaObject::Connection m_subscription;
};
