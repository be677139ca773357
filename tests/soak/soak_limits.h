#pragma once

// The short reply limits the soak's terminal syncs under, so that a round with a stuck reply is
// quick; the soak judges every drain against the same deadline.

#include <chrono>

inline constexpr std::chrono::milliseconds kSoakDeadline{3000};
inline constexpr long long kSoakMaxReplyBytes = 1 << 20;
