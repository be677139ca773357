#pragma once

// The demo tenant seeded into a new sandbox: a general dealer with two branches, its catalog,
// staff with bcrypt PIN hashes, and two currencies.

#include "options.h"
#include "sandbox_store.h"

SeedData demoTenant(const SandboxOptions &options);

// The tenant's logo as a PNG data URL.
extern const char *const kDemoLogoDataUrl;

// The back-office account of the store manager (the same person as the MANAGER employee).
inline constexpr const char *kManagerFullName = "Nyasha Dube";
