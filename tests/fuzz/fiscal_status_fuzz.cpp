// The fiscal-status reply: its entries, and what each says about its sale.

#include "data/api_client.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    refusingBadInput([&] {
        for (const Json &entry : fiscalStatusEntries(replyText(data, size))) {
            // One bad entry ends the refresh in the terminal too.
            fiscalUpdateFromStatus(entry);
        }
    });
    return 0;
}
