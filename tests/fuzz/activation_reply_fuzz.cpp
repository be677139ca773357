// The reply to a store activation code, read into the terminal's credentials.

#include "data/api_client.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    readObjectReply(data, size, credentialsFromActivation);
    return 0;
}
