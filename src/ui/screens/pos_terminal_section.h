#pragma once

// The sections of the signed-in cashier's shell, in sidebar order.

#include <QString>

#include <array>
#include <optional>

enum class PosTerminalSection { sale, held, returns, shift, sync, settings };

struct PosTerminalSectionInfo {
    PosTerminalSection section;
    QString key; // also the identity of the section's screen
    QString icon; // an OrvaneIcon name
    QString label; // as the sidebar shows it
};

const std::array<PosTerminalSectionInfo, 6> &posTerminalSections();
const PosTerminalSectionInfo &sectionInfo(PosTerminalSection section);
std::optional<PosTerminalSection> sectionFromKey(const QString &key);
