/*
 * Builds the logo once as YUY2 bytes: each '#' of the art sets its pixel's luma byte to kLitLuma,
 * and everything else stays 0, so ORing the mask into a frame alters only lit lumas. logoMask
 * returns the one function-local static, which is built on the first call.
 */
#include "video/filter/converters/logo_mask.h"

namespace vfilter {

namespace {

// Eight glyphs of 8 x 9 pixels; '#' lights a pixel.
constexpr const char* kArt[kLogoRows] = {
    "                                                                ",
    " ###    #   #   ###   #   #  #####   ###   ####    ###          ",
    "#   #   #   #    #    ##  #    #    #   #  #   #  #   #         ",
    "#   #   #   #    #    # # #    #    #   #  #   #  #   #         ",
    "#   #   #   #    #    #  ##    #    #####  ####   #   #         ",
    "# # #   #   #    #    #   #    #    #   #  # #    #   #         ",
    "#  #    #   #    #    #   #    #    #   #  #  #   #   #         ",
    " ## #    ###    ###   #   #    #    #   #  #   #   ###          ",
    "                                                                ",
};

// OR-ing the two high bits makes the letters bright on any picture.
constexpr uint8_t kLitLuma = 0xC0;

struct Mask {
    LogoMask bytes{};
    Mask() {
        for (int r = 0; r < kLogoRows; ++r) {
            for (int x = 0; x < kLogoRowBytes / 2; ++x) {
                // Art column x is pixel x, whose luma is byte 2x; chroma byte 2x+1 keeps the
                // array's zero.
                bytes[r][2 * x] = kArt[r][x] == '#' ? kLitLuma : 0;
            }
        }
    }
};

}  // namespace

const LogoMask& logoMask() {
    static const Mask mask;
    return mask.bytes;
}

}  // namespace vfilter
