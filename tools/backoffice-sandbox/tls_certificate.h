#pragma once

// The sandbox's HTTPS identity: a self-signed certificate for 127.0.0.1, ::1 and localhost,
// marked as a CA so that a client can trust it directly as its CA file.

#include <filesystem>

struct TlsFiles {
    std::filesystem::path certificate;
    std::filesystem::path privateKey;
};

// Reuses the pair in `folder` when both files exist, so terminals that trust it keep working
// across restarts; otherwise makes a new one.
TlsFiles ensureCertificate(const std::filesystem::path &folder);
