/*
 * Keeps one constant table row per kind of receipt output and answers lookups from it. Going from
 * an enum value to its row is a direct index, which is why the rows must follow the enum's order;
 * going from a stored name to a value is a search through the rows. A compile-time check guards
 * the order.
 */
#include "printer_kinds.h"

#include <algorithm>
#include <array>

namespace {

// Escapes keep the em dash and the non-breaking hyphens safe from editors.
constexpr std::array<PrinterKind, 8> kinds{{
    {ReceiptPrinterType::networkEscPos, u"networkEscPos",
        u"Thermal \u2014 Network (LAN/Wi\u2011Fi)",
        u"Epson, Star, Bixolon, Citizen and other ESC/POS printers on the store LAN.", true, true},
    {ReceiptPrinterType::usbEscPos, u"usbEscPos", u"Thermal \u2014 USB (ESC/POS)",
        u"USB thermal printers using raw ESC/POS through a Windows driver.", true, true},
    {ReceiptPrinterType::serialEscPos, u"serialEscPos", u"Thermal \u2014 Serial (COM port)",
        u"Older RS\u2011232 receipt printers connected to a COM port.", true, true},
    {ReceiptPrinterType::bluetoothEscPos, u"bluetoothEscPos", u"Thermal \u2014 Bluetooth",
        u"Portable Bluetooth receipt printers at mobile checkout stands.", true, true},
    {ReceiptPrinterType::windowsSystem, u"windowsSystem", u"Windows / macOS system printer",
        u"Office inkjet/laser printers or thermal printers installed as a system device.", false,
        false},
    {ReceiptPrinterType::fileReceipt, u"fileReceipt", u"Save receipt to file",
        u"Writes a .txt receipt copy for records when no printer is connected.", false, false},
    // Lays receipts out as a thermal roll would, in plain text.
    {ReceiptPrinterType::console, u"console", u"Debug console (development)",
        u"Prints receipt text to the debug console.", true, false},
    {ReceiptPrinterType::disabled, u"disabled", u"Disabled", u"Sales complete without printing.",
        false, false},
}};

// The table is indexed by the enum: a row out of place fails the build.
constexpr bool inEnumOrder()
{
    // If the first two rows were swapped, row 0 would hold usbEscPos, whose value is 1, and the
    // check would return false.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i].type != ReceiptPrinterType(i))
            return false;
    }
    return true;
}
// A new enumerator needs its row and a larger array size in the same change. With the size raised
// to 9 but no ninth row, the last element would be zero-filled, its type would read as
// networkEscPos instead of 8, and the build would stop.
static_assert(inEnumOrder());

} // namespace

std::span<const PrinterKind> printerKinds()
{
    return kinds;
}

const PrinterKind &printerKind(ReceiptPrinterType type)
{
    // The index is not range-checked, so `type` must be a declared enumerator; serialEscPos, for
    // example, is 2 and picks the third row.
    return kinds[std::size_t(type)];
}

QString storedName(ReceiptPrinterType type)
{
    return printerKind(type).storedName.toString();
}

ReceiptPrinterType parseReceiptPrinterType(const QString &name)
{
    const auto match = std::find_if(kinds.begin(), kinds.end(),
        [&](const PrinterKind &kind) { return kind.storedName == name; });
    // An empty name matches no row, so it also gives windowsSystem.
    return match == kinds.end() ? ReceiptPrinterType::windowsSystem : match->type;
}
