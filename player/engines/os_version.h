// The OS codes the packages see, from the version information.
#pragma once

#include <cstdint>

constexpr int32_t OS_OTHER = 0;
constexpr int32_t OS_NT3 = 1;
constexpr int32_t OS_WIN95 = 2;
constexpr int32_t OS_WIN98 = 3;
constexpr int32_t OS_WINME = 4;
constexpr int32_t OS_NT4 = 5;
constexpr int32_t OS_WIN2000 = 6;
constexpr int32_t OS_WINXP = 7;

constexpr uint32_t PLATFORM_WIN9X = 1;
constexpr uint32_t PLATFORM_NT = 2;

int32_t osCodeFor(uint32_t major, uint32_t minor, uint32_t platform);
