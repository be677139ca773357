// The back office's acknowledgements of an outbox upload.

#include "data/sync_acks.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    readObjectReply(data, size, readAcks);
    return 0;
}
