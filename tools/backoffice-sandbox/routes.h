#pragma once

// The HTTP surface: the terminal API and manager API under /api, the downloads area, a fiscal
// verification page, and /__control for tests.

#include "faults.h"
#include "options.h"
#include "sandbox_store.h"

#include <httplib.h>

#include <string>

struct SandboxContext {
    SandboxStore &store;
    FaultInjector &faults;
    const SandboxOptions &options;
    std::string origin; // "http://127.0.0.1:PORT", known once the port is bound
};

void addRoutes(httplib::Server &server, SandboxContext &context);
