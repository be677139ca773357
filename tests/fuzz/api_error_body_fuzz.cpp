// The body of a failed request (any status from 400), and a transport failure's text, turned
// into the sentence the cashier reads.

#include "fuzz_support.h"
#include "utils/api_errors.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int status = input.ConsumeIntegralInRange(400, 599);
    const std::string body = input.ConsumeRemainingBytesAsString();
    const QString text = QString::fromStdString(body);
    friendlyApiMessage(text, status);
    friendlyNetworkMessage(text);
    return 0;
}
