#include "platform/dvd_navigator/core/subpicture_properties.h"

#include <cstring>

namespace dvdnav {

void paletteProperty(const Pgc& pgc, uint8_t out[64]) {
    for (int i = 0; i < 16; ++i) {
        out[i * 4 + 0] = 0;
        out[i * 4 + 1] = pgc.palette[i][1];
        out[i * 4 + 2] = pgc.palette[i][3];
        out[i * 4 + 3] = pgc.palette[i][2];
    }
}

bool highlightProperty(const Highlight& h, int button, bool action, uint8_t out[24]) {
    std::memset(out, 0, 24);
    if (h.status == 0 || button < 1 || button > h.buttonCount) return false;
    const ButtonInfo& b = h.buttons[button - 1];
    auto put16 = [&](int at, uint32_t v) {  // the record is little-endian
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](int at, uint32_t v) {
        put16(at, v);
        put16(at + 2, v >> 16);
    };
    put16(0, 1);  // HLISS: a highlight is active
    put32(4, h.startPtm);
    put32(8, h.endPtm);
    put16(12, b.x0);
    put16(14, b.y0);
    put16(16, b.x1);
    put16(18, b.y1);
    // The disc's colour and contrast word is already in AM_COLCON's byte
    // order: emphasis 2/1 colours, pattern/background colours, then the same
    // for contrast.
    int group = b.colourGroup >= 1 && b.colourGroup <= 3 ? b.colourGroup - 1 : 0;
    std::memcpy(out + 20, h.colours[group][action ? 1 : 0], 4);
    return true;
}

}  // namespace dvdnav
