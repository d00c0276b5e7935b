/*
 * Maps an uncompressed video media type to the mixer's frame layout. bitmapHeader finds the
 * BITMAPINFOHEADER inside a VIDEOINFOHEADER or VIDEOINFOHEADER2 format block, and only when
 * cbFormat is large enough to hold that block. videoLayout then picks the pixel format and bytes
 * per pixel from the subtype, and sets the width, absolute height, row stride and row order. A
 * non-video type, a missing header, a zero height or non-positive width, or another subtype gives
 * the default-constructed layout.
 */
#include "platform/overlay_mixer/video_layout.h"

#include <dvdmedia.h>
#include <uuids.h>

#include <cstdlib>

const BITMAPINFOHEADER* bitmapHeader(const AM_MEDIA_TYPE& type) {
    if (!type.pbFormat) return nullptr;
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    return nullptr;
}

mixer::FrameLayout videoLayout(const AM_MEDIA_TYPE& type) {
    mixer::FrameLayout layout;
    const BITMAPINFOHEADER* h = bitmapHeader(type);
    if (type.majortype != MEDIATYPE_Video || !h || h->biWidth <= 0 || h->biHeight == 0) return layout;
    int bytes = 0;
    // ARGB32 shares the four-byte Rgb32 layout.
    if (type.subtype == MEDIASUBTYPE_RGB32 || type.subtype == MEDIASUBTYPE_ARGB32) {
        layout.format = mixer::PixelFormat::Rgb32;
        bytes = 4;
    } else if (type.subtype == MEDIASUBTYPE_RGB24) {
        layout.format = mixer::PixelFormat::Rgb24;
        bytes = 3;
    } else if (type.subtype == MEDIASUBTYPE_RGB565) {
        layout.format = mixer::PixelFormat::Rgb565;
        bytes = 2;
    } else if (type.subtype == MEDIASUBTYPE_RGB555) {
        layout.format = mixer::PixelFormat::Rgb555;
        bytes = 2;
    } else if (type.subtype == MEDIASUBTYPE_YUY2) {
        layout.format = mixer::PixelFormat::Yuy2;
        bytes = 2;
    } else {
        return layout;
    }
    layout.width = h->biWidth;
    layout.height = std::abs(h->biHeight);
    // RGB rows are padded to four bytes and stored bottom up unless the height
    // is negative; YUY2 is always top down.
    const bool rgb = layout.format != mixer::PixelFormat::Yuy2;
    // Example for RGB24: width 350 gives 1050 bytes, rounded up to 1052. YUY2 at width 352 stays
    // 704.
    layout.stride = rgb ? ((long(h->biWidth) * bytes + 3) & ~3L) : long(h->biWidth) * bytes;
    // A negative biHeight marks a top-down RGB picture. Its sign is already dropped from
    // layout.height.
    layout.bottomUp = rgb && h->biHeight > 0;
    return layout;
}
