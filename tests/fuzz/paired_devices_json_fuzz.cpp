// The PowerShell query's listing of paired Bluetooth devices, read as the terminal reads it.

#include "fuzz_support.h"
#include "services/paired_bluetooth_devices.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    refusingBadInput([&] {
        const QString output
            = QString::fromLocal8Bit(reinterpret_cast<const char *>(data), qsizetype(size));
        uniqueSortedPairedDevices(parsePairedDevicesJson(output));
    });
    return 0;
}
