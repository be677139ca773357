// The tenant logo's data URL from the bootstrap reply, decoded to its bytes.

#include "fuzz_support.h"
#include "services/receipt_branding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        decodeDataUrl(replyText(data, size));
    } catch (const LogoFormatError &) {
    }
    return 0;
}
