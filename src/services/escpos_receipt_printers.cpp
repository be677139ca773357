/*
 * Turns a receipt or a drawer pulse into ESC/POS bytes with ReceiptFormatter, then hands the
 * finished stream to a carrier: a transport object, a raw job for an installed printer, or a
 * Bluetooth link. Each call sends one stream, and a failure reaches the caller as an exception
 * through the awaited task. The Bluetooth path does more than the others, because it opens and
 * closes its own connection around the data.
 */
#include "escpos_receipt_printers.h"

#include "services/bluetooth_printer_service.h"
#include "services/printer_connection_exception.h"
#include "services/printer_platform.h"
#include "services/receipt_formatter.h"

using namespace Qt::StringLiterals;

EscPosReceiptPrinter::EscPosReceiptPrinter(
    std::unique_ptr<EscPosTransport> transport, int paperWidthMm, PrinterCharacterSet characterSet)
    : m_transport(std::move(transport))
    , m_paperWidthMm(paperWidthMm)
    , m_characterSet(characterSet)
{
}

QCoro::Task<> EscPosReceiptPrinter::printReceipt(ReceiptData receipt)
{
    co_await m_transport->send(
        ReceiptFormatter::formatEscPos(receipt, m_paperWidthMm, m_characterSet));
}

QCoro::Task<> EscPosReceiptPrinter::openCashDrawer(CashDrawerPin pin)
{
    co_await m_transport->send(ReceiptFormatter::formatDrawerPulse(pin));
}

WindowsRawEscPosReceiptPrinter::WindowsRawEscPosReceiptPrinter(
    QString printerName, int paperWidthMm, PrinterCharacterSet characterSet)
    : m_printerName(std::move(printerName))
    , m_paperWidthMm(paperWidthMm)
    , m_characterSet(characterSet)
{
}

QCoro::Task<> WindowsRawEscPosReceiptPrinter::printReceipt(ReceiptData receipt)
{
    co_await sendRawEscPosToSystemPrinter(
        ReceiptFormatter::formatEscPos(receipt, m_paperWidthMm, m_characterSet), m_printerName);
}

QCoro::Task<> WindowsRawEscPosReceiptPrinter::openCashDrawer(CashDrawerPin pin)
{
    co_await sendRawEscPosToSystemPrinter(ReceiptFormatter::formatDrawerPulse(pin), m_printerName);
}

// The service is held by reference, so it must outlive this printer and any job still suspended in
// it.
BluetoothEscPosReceiptPrinter::BluetoothEscPosReceiptPrinter(QString address, QString deviceName,
    int paperWidthMm, BluetoothPrinterService &service, PrinterCharacterSet characterSet)
    : m_address(std::move(address))
    , m_deviceName(std::move(deviceName))
    , m_paperWidthMm(paperWidthMm)
    , m_service(service)
    , m_characterSet(characterSet)
{
}

QCoro::Task<> BluetoothEscPosReceiptPrinter::printReceipt(ReceiptData receipt)
{
    co_await send(ReceiptFormatter::formatEscPos(receipt, m_paperWidthMm, m_characterSet));
}

QCoro::Task<> BluetoothEscPosReceiptPrinter::openCashDrawer(CashDrawerPin pin)
{
    co_await send(ReceiptFormatter::formatDrawerPulse(pin));
}

QCoro::Task<> BluetoothEscPosReceiptPrinter::send(QByteArray stream)
{
    const QString address = m_address.trimmed();
    // Checked before the service is touched, so an unset printer gives advice the cashier can act
    // on instead of a failed connection.
    if (address.isEmpty())
        throw PrinterConnectionException("Select a Bluetooth printer in Settings.");
    // A blank name is passed on as no name at all, not as an empty text.
    const QString name = m_deviceName.trimmed();
    const BlePrinterDevice device = BluetoothPrinterService::deviceFrom(
        address, name.isEmpty() ? std::nullopt : std::optional(name));

    if (!co_await m_service.connect(device)) {
        throw PrinterConnectionException(
            u"Could not connect to %1. Open Settings, scan again, and reconnect."_s
                .arg(m_deviceName.isEmpty() ? address : m_deviceName)
                .toStdString());
    }
    // C++ forbids co_await inside a catch handler, so the exception is parked here and the
    // disconnect is awaited after the handler has ended.
    std::exception_ptr failure;
    try {
        co_await m_service.printRaw(device, std::move(stream));
    } catch (...) {
        failure = std::current_exception();
    }
    // The link never outlives the job, whatever happened to the data.
    co_await m_service.disconnect(device);
    if (failure)
        std::rethrow_exception(failure);
}
