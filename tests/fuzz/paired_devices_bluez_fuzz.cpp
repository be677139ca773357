// BlueZ's managed objects as the system bus hands them over: object paths, interfaces and
// properties of any kind, with the names the reader looks for made likely.

#include "services/paired_bluetooth_devices.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>

namespace {

// One bool from the input decides: true takes one of the four likely names, false up to 32 bytes
// of free text, so known and unknown names both reach the reader.
QString pick(FuzzedDataProvider &input, const std::array<const char *, 4> &likely)
{
    if (input.ConsumeBool())
        return QString::fromLatin1(input.PickValueInArray(likely));
    return QString::fromStdString(input.ConsumeRandomLengthString(32));
}

// The kind is drawn without regard to the property's name, so Paired can arrive as text or Address
// as a number.
QVariant propertyValue(FuzzedDataProvider &input)
{
    const std::string text = input.ConsumeRandomLengthString(64);
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return input.ConsumeBool();
    case 1:
        return input.ConsumeIntegral<qint64>();
    case 2:
        return QByteArray::fromStdString(text);
    default:
        return QString::fromStdString(text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    BlueZObjects objects;
    // Each pass uses up at least one byte, so the loop ends even when the input runs out midway.
    while (input.remaining_bytes() > 0) {
        const QString path = QString::fromStdString(input.ConsumeRandomLengthString(32));
        const QString interface = pick(
            input, {"org.bluez.Device1", "org.bluez.Adapter1", "org.bluez.Battery1", ""});
        const QString property = pick(input, {"Paired", "Alias", "Name", "Address"});
        // A repeated path and interface gathers its properties in one place; a repeated property
        // is overwritten.
        objects[path][interface][property] = propertyValue(input);
    }
    uniqueSortedPairedDevices(pairedDevicesFromBlueZ(objects));
    return 0;
}
