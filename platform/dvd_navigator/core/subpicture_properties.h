// What the navigator hands the video decoder's subpicture property set: the
// chain's palette in AM_DVD_YUV order (reserved, Y, U = Cb, V = Cr, where
// the disc stores 0, Y, Cr, Cb) and the button highlight as an
// AM_PROPERTY_SPHLI record. Plain bytes here, so that the layout is checked
// on every build tree.
#pragma once

#include <cstdint>

#include "platform/dvd_navigator/core/ifo_reader.h"
#include "platform/dvd_navigator/core/pack_reader.h"

namespace dvdnav {

void paletteProperty(const Pgc& pgc, uint8_t out[64]);

// The highlight of one button (1-based) in its select or action colours;
// false (and a cleared record, which means no highlight) when the button
// does not exist or the highlight has no buttons.
bool highlightProperty(const Highlight& h, int button, bool action, uint8_t out[24]);

}  // namespace dvdnav
