// The logo ORed into YUY2 output frames: for about five seconds, then off for
// thirty minutes, on the normal delivery path; on every frame of the drain and
// still paths.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vfilter {

struct LogoState {
    bool logoVisible = false;
    uint32_t logoToggleTick = 0;
};

// Millisecond tick source (the system tick count in the filter, a fake in tests).
using TickClock = uint32_t (*)();

struct LogoTarget {
    int32_t outputFormat;     // only YUY2 (0) is stamped
    int32_t rowPitchInBytes;  // stride + stride adjust
    int32_t pictureWidth;
    int32_t pictureHeight;
    uint8_t* buffer;
    size_t bufferSize;
};

constexpr uint32_t kLogoShowMs = 5000;
constexpr uint32_t kLogoHideMs = 1800000;

// Buffer rows 1 to 9 in memory order, pixels W - 72 to W - 9. Leaves the
// buffer alone when the picture is narrower than 72 pixels or lower than 10
// rows, or when the rows would leave the buffer.
void stampLogo(const LogoTarget& target);

// Advances the on/off pattern with the clock's reading and stamps when it is
// on; the frame that switches it off is still stamped, the frame that
// switches it on is not. Returns whether the stamp was due on this frame.
bool stampLogoIfDue(LogoState& state, TickClock clock, const LogoTarget& target);

}  // namespace vfilter
