/*
 * Describes the terminal's sections in one fixed table and finds an entry by enum value or by text
 * key. The two lookups differ: sectionInfo() uses the enum value as an index, while
 * sectionFromKey() searches the keys.
 */
#include "pos_terminal_section.h"

#include <algorithm>

const std::array<PosTerminalSectionInfo, 6> &posTerminalSections()
{
    // Built once on first use and kept until the program ends, so references to its entries stay
    // valid. A new section needs its row at the enum's position and a larger array size.
    static const std::array<PosTerminalSectionInfo, 6> sections{{
        {PosTerminalSection::sale, QStringLiteral("sale"), QStringLiteral("cart"),
            QStringLiteral("Current Sale")},
        {PosTerminalSection::held, QStringLiteral("held"), QStringLiteral("pause-circle"),
            QStringLiteral("Held Sales")},
        {PosTerminalSection::returns, QStringLiteral("returns"), QStringLiteral("box"),
            QStringLiteral("Returns / Refunds")},
        {PosTerminalSection::shift, QStringLiteral("shift"), QStringLiteral("clock"),
            QStringLiteral("Shift / Drawer")},
        {PosTerminalSection::sync, QStringLiteral("sync"), QStringLiteral("cloud-upload"),
            QStringLiteral("Sync Queue")},
        {PosTerminalSection::settings, QStringLiteral("settings"), QStringLiteral("gear"),
            QStringLiteral("Device Options")},
    }};
    return sections;
}

const PosTerminalSectionInfo &sectionInfo(PosTerminalSection section)
{
    return posTerminalSections()[std::size_t(section)]; // the list is in declaration order
}

std::optional<PosTerminalSection> sectionFromKey(const QString &key)
{
    const auto &sections = posTerminalSections();
    // The match is exact and case-sensitive: "held" gives the held section, "Held" gives nullopt.
    const auto found = std::find_if(sections.begin(), sections.end(),
        [&key](const PosTerminalSectionInfo &info) { return info.key == key; });
    return found == sections.end() ? std::nullopt : std::optional(found->section);
}
