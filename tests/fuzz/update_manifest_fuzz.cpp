// The published versions manifest against a running version, and the version comparison itself.

#include "fuzz_support.h"
#include "services/update_checker.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QString running = QString::fromStdString(input.ConsumeRandomLengthString(64));
    const QByteArray manifest = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());
    // The comparison must be a strict order: never newer both ways.
    const QString published = QString::fromUtf8(manifest);
    if (isNewer(published, running) && isNewer(running, published))
        __builtin_trap();
    refusingBadInput([&] {
        offerFromManifest(
            manifest, running, QUrl(QStringLiteral("https://downloads.orvane-rurore.com")));
    });
    return 0;
}
