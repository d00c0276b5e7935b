// Blends a caption picture (ARGB, rows top down, any size) over a video
// frame, scaled to the frame's size by nearest pixel. Formats: RGB32, RGB24,
// RGB565, RGB555 and YUY2, as the video decoder delivers them.
#pragma once

#include <cstdint>

namespace mixer {

enum class PixelFormat { Rgb32, Rgb24, Rgb565, Rgb555, Yuy2, Unknown };

struct FrameLayout {
    PixelFormat format = PixelFormat::Unknown;
    int width = 0;
    int height = 0;
    long stride = 0;        // bytes from one buffer row to the next
    bool bottomUp = false;  // the buffer's first row is the picture's last
};

struct CaptionPicture {
    const uint32_t* argb = nullptr;
    int width = 0;
    int height = 0;
    // The rows that hold any pixel with alpha; none when last < first.
    int firstRow = 0;
    int lastRow = -1;
};

// Sets firstRow and lastRow from the pixels.
void findCaptionRows(CaptionPicture& picture);

// The frame buffer must hold layout.height rows of layout.stride bytes.
void blendCaption(const FrameLayout& layout, uint8_t* frame, const CaptionPicture& caption);

}  // namespace mixer
