// A held cart's stored payload, recalled into cart lines.

#include "data/held_cart_payload.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    refusingBadInput([&] {
        const QList<CartLine> lines = heldLinesFromPayload(replyText(data, size));
        // Whatever is recalled holds again unchanged.
        if (heldLinesFromPayload(heldPayloadText(lines)) != lines)
            __builtin_trap();
    });
    return 0;
}
