/*
 * Chooses an output from the terminal's settings and, for sale receipts, wraps it in a printer
 * that applies the auto-print switch and the copy count. The factory builds the bare output first
 * and hands its ownership to the wrapper, which keeps its own copy of the settings. Callers that
 * need exactly one unconditional copy use the bare output directly.
 */
#include "receipt_printer.h"

#include "services/bluetooth_printer_service.h"
#include "services/esc_pos_network.h"
#include "services/esc_pos_serial.h"
#include "services/escpos_receipt_printers.h"
#include "services/printer_connection_exception.h"
#include "services/system_pdf_receipt_printer.h"
#include "services/text_receipt_printers.h"

QCoro::Task<> ReceiptPrinter::openCashDrawer(CashDrawerPin)
{
    throw PrinterConnectionException("This printer cannot open a cash drawer.");
    // Never reached, but it makes this function a coroutine: the exception is kept in the task and
    // thrown where the caller awaits it, as with overrides that are coroutines.
    co_return;
}

ConfiguredReceiptPrinter::ConfiguredReceiptPrinter(
    PosTerminalSettings settings, std::unique_ptr<ReceiptPrinter> delegate)
    : m_settings(std::move(settings))
    , m_delegate(std::move(delegate))
{
}

bool printsReceipts(const PosTerminalSettings &settings)
{
    return settings.autoPrintReceipts && settings.printerType != ReceiptPrinterType::disabled;
}

QCoro::Task<> ConfiguredReceiptPrinter::printReceipt(ReceiptData receipt)
{
    if (!printsReceipts(m_settings))
        co_return;
    // Each copy is awaited, so an exception leaves the loop at once. A count of zero or less
    // prints nothing.
    for (int copy = 0; copy < m_settings.copies; ++copy)
        co_await m_delegate->printReceipt(receipt);
}

std::unique_ptr<ReceiptPrinter> ReceiptPrinterFactory::fromSettings(
    const PosTerminalSettings &settings)
{
    return std::make_unique<ConfiguredReceiptPrinter>(settings, createDelegatePrinter(settings));
}

std::unique_ptr<ReceiptPrinter> ReceiptPrinterFactory::createDelegatePrinter(
    const PosTerminalSettings &s)
{
    const int paper = millimetres(s.paperWidth);
    switch (s.printerType) {
    case ReceiptPrinterType::networkEscPos:
        return std::make_unique<EscPosReceiptPrinter>(
            networkEscPosTransport(s.networkHost, s.networkPort), paper, s.characterSet);
    case ReceiptPrinterType::usbEscPos:
        return std::make_unique<WindowsRawEscPosReceiptPrinter>(
            s.windowsPrinterName, paper, s.characterSet);
    case ReceiptPrinterType::serialEscPos:
        return std::make_unique<EscPosReceiptPrinter>(
            serialEscPosTransport(s.serialPort, s.serialBaudRate, s.serialFlowControl), paper,
            s.characterSet);
    case ReceiptPrinterType::bluetoothEscPos:
        return std::make_unique<BluetoothEscPosReceiptPrinter>(s.bluetoothAddress,
            s.bluetoothDeviceName, paper, BluetoothPrinterService::instance(), s.characterSet);
    case ReceiptPrinterType::windowsSystem:
        return std::make_unique<SystemPdfReceiptPrinter>(s.windowsPrinterName, paper);
    case ReceiptPrinterType::fileReceipt:
        return std::make_unique<FileReceiptPrinter>(s.fileOutputDirectory, paper);
    case ReceiptPrinterType::console:
        return std::make_unique<ConsoleReceiptPrinter>(paper);
    // Leaves the switch for the no-op printer below, so callers get a printer object rather than
    // null even when printing is disabled.
    case ReceiptPrinterType::disabled:
        break;
    }
    return std::make_unique<NoOpReceiptPrinter>();
}
