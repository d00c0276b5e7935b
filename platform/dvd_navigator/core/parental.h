// Parental management: which levels a title may be played at, from the
// title's parental id bits and the manager's table of allowed ids per
// country, level and title set.
#pragma once

#include <cstdint>

#include "platform/dvd_navigator/core/ifo_reader.h"

namespace dvdnav {

// Player level 15 means no restriction.
constexpr uint16_t kNoParentalLevel = 15;

// Bit n (1-8) set: the title (1-based) plays at level n in the country (two
// ASCII letters; the disc's first country when it lists no such one).
// Titles without parental ids, and discs without the table, play at every
// level. 0 for a title that does not exist.
uint32_t titleLevels(const VmgInfo& vmg, int title, uint16_t country);

// Whether the title plays at the player's level.
bool titleAllowed(const VmgInfo& vmg, int title, uint16_t level, uint16_t country);

}  // namespace dvdnav
