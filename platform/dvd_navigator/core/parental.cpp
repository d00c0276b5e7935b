/*
 * Works out, as a bit set, the parental levels at which a manager title may play, and tests that
 * set against the player's level.
 */
#include "platform/dvd_navigator/core/parental.h"

namespace dvdnav {

uint32_t titleLevels(const VmgInfo& vmg, int title, uint16_t country) {
    if (title < 1 || title > int(vmg.titles.size())) return 0;
    const TitleEntry& t = vmg.titles[title - 1];
    constexpr uint32_t kAll = 0x1FE;  // levels 1 to 8
    if (t.parentalMask == 0 || vmg.parental.empty()) return kAll;
    // The disc's first country is the fallback; if several entries match, the last one wins.
    const ParentalCountry* table = &vmg.parental.front();
    for (const auto& c : vmg.parental)
        if (c.country == country) table = &c;
    uint32_t levels = 0;
    for (int level = 1; level <= 8 && level <= int(table->masks.size()); ++level) {
        const auto& sets = table->masks[level - 1];
        if (t.titleSet < sets.size() && (sets[t.titleSet] & t.parentalMask)) levels |= 1u << level;
    }
    return levels;
}

bool titleAllowed(const VmgInfo& vmg, int title, uint16_t level, uint16_t country) {
    if (level < 1 || level > 8) return true;
    uint32_t levels = titleLevels(vmg, title, country);
    // Any allowed level up to the player's counts: level 3 gives (2 << 3) - 2 = 0b1110, bits 1 to
    // 3.
    return (levels & ((2u << level) - 2)) != 0;
}

}  // namespace dvdnav
