#pragma once

// The kinds of receipt output the terminal offers: what each is called, stored as and able to do,
// one row per kind, so a new kind is one row and not a case in every switch.

#include <QString>
#include <QStringView>

#include <span>

// Declaration order is the order of the printer choice list.
enum class ReceiptPrinterType {
    networkEscPos,
    usbEscPos,
    serialEscPos,
    bluetoothEscPos,
    windowsSystem,
    fileReceipt,
    console,
    disabled,
};

struct PrinterKind {
    ReceiptPrinterType type;
    QStringView storedName; // in the preferences: never renamed
    QStringView label; // in the choice list
    QStringView description; // under the choice, for the manager
    bool thermalRoll; // receipts are laid out for a roll of paper
    // Fed the ESC/POS stream, so it opens a cash drawer, prints in a chosen code page and cuts;
    // the others take text or pages.
    bool escPos;
};

// Every kind, in the choice list's order.
std::span<const PrinterKind> printerKinds();
const PrinterKind &printerKind(ReceiptPrinterType type);
// Its name in the preferences, as the settings' other choices have theirs.
QString storedName(ReceiptPrinterType type);
// Exact, case-sensitive match on the stored name; anything else is the system printer.
ReceiptPrinterType parseReceiptPrinterType(const QString &name);
