#pragma once

// One output for printed documents, chosen per terminal by its settings. A printer is made from
// the settings current at the moment of each job and holds no connection between jobs.

#include "services/pos_settings.h"
#include "services/receipt_models.h"

#include <QCoroTask>

#include <memory>

class ReceiptPrinter
{
public:
    virtual ~ReceiptPrinter() = default;

    // Completes when the receipt has been handed to the output. Failures the cashier can fix are
    // PrinterConnectionException; other errors (file system, spooler) pass through unchanged.
    virtual QCoro::Task<> printReceipt(ReceiptData receipt) = 0;
    // Pulses the drawer port on `pin`. An output without a drawer port throws
    // PrinterConnectionException saying so: it never pretends the drawer opened.
    virtual QCoro::Task<> openCashDrawer(CashDrawerPin pin);
};

// Whether a sale's or a return's receipt reaches an output: automatic printing on and a printer
// chosen. Shift reports and test prints ignore the switch.
bool printsReceipts(const PosTerminalSettings &settings);

// Applies the auto-print switch and the copy count to sale receipts: nothing when auto-print is
// off or printing is disabled, else `copies` copies, each finished before the next; a failing copy
// stops the rest.
class ConfiguredReceiptPrinter : public ReceiptPrinter
{
public:
    ConfiguredReceiptPrinter(
        PosTerminalSettings settings, std::unique_ptr<ReceiptPrinter> delegate);

    QCoro::Task<> printReceipt(ReceiptData receipt) override;

private:
    PosTerminalSettings m_settings;
    std::unique_ptr<ReceiptPrinter> m_delegate;
};

class ReceiptPrinterFactory
{
public:
    ReceiptPrinterFactory() = delete;

    // For sale receipts, fiscal reprints and return receipts.
    static std::unique_ptr<ReceiptPrinter> fromSettings(const PosTerminalSettings &settings);
    // The bare printer of the settings' type: one copy per call, auto-print ignored (test prints,
    // shift reports).
    static std::unique_ptr<ReceiptPrinter> createDelegatePrinter(
        const PosTerminalSettings &settings);
};
