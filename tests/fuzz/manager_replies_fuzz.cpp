// The manager client's replies: a sign-in or a profile (an object), the inventory (a list).

#include "data/manager_api_client.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    refusingBadInput([&] {
        const Json reply = parseJson(toStd(replyText(data, size)));
        if (reply.is_array()) {
            for (const Json &product : reply)
                ManagerProduct::fromJson(product);
        } else if (reply.is_object()) {
            ManagerProfile::fromJson(reply);
            managerAccessToken(reply);
        }
    });
    return 0;
}
