/*
 * Lights the logo near the top right of YUY2 frames: stampLogo checks format, picture size and
 * buffer bounds, then ORs in the mask row by row, and stampLogoIfDue steps an on/off timer kept in
 * the caller's LogoState and stamps only in the on phase.
 */
#include "video/filter/converters/logo_stamp.h"

#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/logo_mask.h"

namespace vfilter {

namespace {

constexpr int32_t kLogoLeftFromEdge = 72;  // pixels
constexpr int32_t kMinimumHeight = kLogoRows + 1;

}  // namespace

void stampLogo(const LogoTarget& t) {
    if (t.outputFormat != kOutputYuy2 || !t.buffer || t.pictureWidth < kLogoLeftFromEdge ||
        t.pictureHeight < kMinimumHeight || t.rowPitchInBytes < 2 * t.pictureWidth) {
        return;
    }
    const size_t pitch = static_cast<size_t>(t.rowPitchInBytes);
    // One pitch in reaches row 1, then 2 bytes per pixel reach column W - 72: width 720 and pitch
    // 1440 give 1440 + 1296 = 2736.
    const size_t first = pitch + 2 * static_cast<size_t>(t.pictureWidth - kLogoLeftFromEdge);
    const size_t end = first + (kLogoRows - 1) * pitch + kLogoRowBytes;
    if (end > t.bufferSize) {
        return;
    }
    const LogoMask& mask = logoMask();
    uint8_t* p = t.buffer + first;
    for (int r = 0; r < kLogoRows; ++r, p += pitch) {
        for (int i = 0; i < kLogoRowBytes; ++i) {
            p[i] |= mask[r][i];
        }
    }
}

bool stampLogoIfDue(LogoState& state, TickClock clock, const LogoTarget& target) {
    const uint32_t now = clock();
    if (state.logoVisible) {
        // Unsigned subtraction keeps the elapsed time right across tick wraparound.
        if (now - state.logoToggleTick > kLogoShowMs) {
            state.logoVisible = false;
            state.logoToggleTick = now;
        }
        stampLogo(target);
        return true;
    }
    if (now - state.logoToggleTick > kLogoHideMs) {
        state.logoVisible = true;
        state.logoToggleTick = now;
    }
    return false;
}

}  // namespace vfilter
