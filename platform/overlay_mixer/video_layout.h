// The buffer layout of an uncompressed video media type, for the mixer.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "platform/overlay_mixer/core/caption_blend.h"

// The layout of a VIDEOINFOHEADER or VIDEOINFOHEADER2 type of a format the
// mixer takes; format Unknown otherwise.
mixer::FrameLayout videoLayout(const AM_MEDIA_TYPE& type);
// The picture's BITMAPINFOHEADER, or null.
const BITMAPINFOHEADER* bitmapHeader(const AM_MEDIA_TYPE& type);
