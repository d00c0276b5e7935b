// The navigator's two time-code forms and whole seconds. Digits and bytes
// are taken as they come, without validation: a damaged code gives a wrong
// time, never a fault.
#pragma once

#include <cstdint>

namespace dvdcore {

// DVD_HMSF_TIMECODE's layout: hours, minutes, seconds, frames.
struct Hmsf {
    uint8_t hours, minutes, seconds, frames;
};

// First-version code: BCD, hours units in bits 0-3 up to frames tens in
// 28-29; frames and the rate code (30-31) are ignored.
uint32_t bcdTimeToSeconds(uint32_t code);
// Frames and rate code 0; each digit keeps its low four bits.
uint32_t secondsToBcdTime(uint32_t seconds);
uint32_t hmsfToSeconds(const Hmsf& time);
// Each field kept to eight bits; frames 0.
Hmsf secondsToHmsf(uint32_t seconds);

}  // namespace dvdcore
