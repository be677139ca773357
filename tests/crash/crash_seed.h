#pragma once

// The catalog the crash writer seeds and the consistency test checks stock against.

#include <array>
#include <cstdint>

namespace crashseed {

inline constexpr const char *branchId = "branch-crash";
inline constexpr const char *terminalId = "terminal-crash";
inline constexpr const char *cashierId = "emp-cashier";
inline constexpr const char *supervisorId = "emp-supervisor";

struct SeedProduct {
    const char *id;
    std::int64_t priceMinor;
    std::int64_t stock;
};

inline constexpr std::array<SeedProduct, 5> products{{
    {"prod-bread", 250, 100000},
    {"prod-milk", 189, 100000},
    {"prod-soap", 1200, 100000},
    {"prod-rice", 3499, 100000},
    {"prod-torch", 7550, 100000},
}};

} // namespace crashseed
