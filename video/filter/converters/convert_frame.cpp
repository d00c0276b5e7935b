/*
 * Clips a conversion to what the picture, the decoded frame and the output buffer all allow, fills
 * a ConverterFrameState and calls the geometry's converter once. Every refusal returns 0 x 0
 * before that call, so a zero result leaves the buffer untouched.
 */
#include "video/filter/converters/convert_frame.h"

#include <algorithm>
#include <climits>

namespace vfilter {

ConvertedArea convertFrame(const OutputGeometry& g, const PictureAdjustConstants& adjust, const DecodedFrame& frame,
                           int32_t pictureWidth, int32_t pictureHeight, int32_t strideAdjust, uint8_t* buffer,
                           size_t bufferSize) {
    constexpr ConvertedArea nothing{0, 0};
    if (!g.converter || !buffer || !frame.y || !frame.cb || !frame.cr || g.outputFormat < 0 ||
        g.outputFormat >= kOutputFormatCount || pictureWidth <= 0 || pictureHeight <= 0) {
        return nothing;
    }
    const uint32_t bpp = kFormatBytesPerPixel[g.outputFormat];
    if (g.bytesPerPixel != bpp) {
        return nothing;  // the buffer's pixels are not the ones this converter writes
    }
    const int64_t pitch = int64_t{g.stride} + strideAdjust;
    // Capping the pitch at half of INT32_MAX keeps pitch + rowBytes within int32 for the flipped
    // rowStep, since rowBytes never exceeds the pitch.
    if (pitch <= 0 || pitch > INT32_MAX / 2) {
        return nothing;
    }
    const uint64_t step = kFormatPixelStep[g.outputFormat];
    uint64_t width = std::min<uint64_t>(
        {uint64_t{2} * g.chromaWidth, uint64_t(pictureWidth), frame.codedWidth, uint64_t(pitch) / bpp});
    // Example: a YUY2 width of 714 with step 16 becomes 704.
    width -= width % step;
    const uint64_t rowBytes = width * bpp;
    if (width == 0 || bufferSize < rowBytes) {
        return nothing;
    }
    // The rows the picture takes in this buffer, counted with whole picture
    // rows as the subpicture placement counts them.
    const uint64_t pictureRowBytes = std::min<uint64_t>(uint64_t(pictureWidth), uint64_t(pitch) / bpp) * bpp;
    const uint64_t span = pictureRowsInBuffer(uint64_t(pictureHeight), uint64_t(pitch), pictureRowBytes, bufferSize);
    uint64_t height = std::min<uint64_t>({span, frame.codedHeight});
    // An even count, so each chroma row pairs with two luma rows.
    height &= ~uint64_t{1};
    if (height < 2) {
        return nothing;
    }

    ConverterFrameState state{};
    state.yPlane = frame.y;
    state.cbPlane = frame.cb;
    state.crPlane = frame.cr;
    state.chromaWidth = static_cast<uint32_t>(width / 2);
    state.height = static_cast<uint32_t>(height);
    state.lumaPitch = frame.codedWidth;
    state.chromaPitch = frame.codedWidth / 2;
    if (g.flipActive) {
        // Placed from span, not height, so trimming rows does not move the flipped picture.
        state.destination = buffer + (span - 1) * uint64_t(pitch);
        // Example: pitch 2560 and rowBytes 2560 give -5120, back over the row just written and up
        // one more.
        state.rowStep = static_cast<int32_t>(-(pitch + int64_t(rowBytes)));
    } else {
        state.destination = buffer;
        state.rowStep = static_cast<int32_t>(pitch - int64_t(rowBytes));
    }
    g.converter(state, adjust);
    return ConvertedArea{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

}  // namespace vfilter
