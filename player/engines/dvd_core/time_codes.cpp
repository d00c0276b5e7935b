/*
 * Converts between whole seconds and the navigator's two time-code forms: one packs decimal digits
 * into nibbles, the other holds four byte fields. Frames are dropped in every direction, and no
 * input is checked.
 */
#include "time_codes.h"

namespace dvdcore {

namespace {
// Index 0 is bits 0-3. For 0x00452301 the digits from index 0 up are 1,0,3,2,5,4, which give 1 h
// 23 min 45 s.
uint32_t digit(uint32_t code, int index) { return (code >> (4 * index)) & 0xF; }
}  // namespace

uint32_t bcdTimeToSeconds(uint32_t code) {
    const uint32_t hours = digit(code, 1) * 10 + digit(code, 0);
    const uint32_t minutes = digit(code, 3) * 10 + digit(code, 2);
    const uint32_t seconds = digit(code, 5) * 10 + digit(code, 4);
    return (hours * 60 + minutes) * 60 + seconds;
}

uint32_t secondsToBcdTime(uint32_t seconds) {
    const uint32_t hours = seconds / 3600;
    const uint32_t rest = seconds - hours * 3600;
    const uint32_t minutes = rest / 60;
    const uint32_t s = rest - minutes * 60;
    // Lowest nibble first, to match digit(): 5025 s gives {1,0,3,2,5,4}, which packs back to
    // 0x00452301.
    const uint32_t digits[6] = {hours % 10, hours / 10, minutes % 10, minutes / 10, s % 10, s / 10};
    uint32_t code = 0;
    // The mask keeps hours of 100 or more from spilling into the minutes nibbles.
    for (int i = 0; i < 6; ++i) code |= (digits[i] & 0xF) << (4 * i);
    return code;
}

uint32_t hmsfToSeconds(const Hmsf& time) { return uint32_t(time.hours) * 3600 + time.minutes * 60u + time.seconds; }

Hmsf secondsToHmsf(uint32_t seconds) {
    Hmsf t{};
    t.hours = uint8_t(seconds / 3600);
    t.minutes = uint8_t((seconds - t.hours * 3600u) / 60);
    t.seconds = uint8_t(seconds - t.hours * 3600u - t.minutes * 60u);
    t.frames = 0;
    return t;
}

}  // namespace dvdcore
