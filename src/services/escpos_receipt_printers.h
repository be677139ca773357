#pragma once

// Thermal printers fed with the ESC/POS byte stream: over a transport (network, serial line),
// through the spooler (USB), and over Bluetooth LE.

#include "services/esc_pos_transport.h"
#include "services/receipt_printer.h"

#include <QString>

#include <memory>

class BluetoothPrinterService;

class EscPosReceiptPrinter : public ReceiptPrinter
{
public:
    EscPosReceiptPrinter(std::unique_ptr<EscPosTransport> transport, int paperWidthMm,
        PrinterCharacterSet characterSet = PrinterCharacterSet::utf8);

    QCoro::Task<> printReceipt(ReceiptData receipt) override;
    QCoro::Task<> openCashDrawer(CashDrawerPin pin) override;

private:
    std::unique_ptr<EscPosTransport> m_transport;
    int m_paperWidthMm;
    PrinterCharacterSet m_characterSet;
};

// A USB printer installed in the operating system, given the stream as a raw spooler job.
class WindowsRawEscPosReceiptPrinter : public ReceiptPrinter
{
public:
    WindowsRawEscPosReceiptPrinter(QString printerName, int paperWidthMm,
        PrinterCharacterSet characterSet = PrinterCharacterSet::utf8);

    QCoro::Task<> printReceipt(ReceiptData receipt) override;
    QCoro::Task<> openCashDrawer(CashDrawerPin pin) override;

private:
    QString m_printerName;
    int m_paperWidthMm;
    PrinterCharacterSet m_characterSet;
};

// Connects for the job, writes, and always disconnects before any failure is passed on.
class BluetoothEscPosReceiptPrinter : public ReceiptPrinter
{
public:
    BluetoothEscPosReceiptPrinter(QString address, QString deviceName, int paperWidthMm,
        BluetoothPrinterService &service,
        PrinterCharacterSet characterSet = PrinterCharacterSet::utf8);

    QCoro::Task<> printReceipt(ReceiptData receipt) override;
    QCoro::Task<> openCashDrawer(CashDrawerPin pin) override;

private:
    QCoro::Task<> send(QByteArray stream);

    QString m_address;
    QString m_deviceName;
    int m_paperWidthMm;
    BluetoothPrinterService &m_service;
    PrinterCharacterSet m_characterSet;
};
