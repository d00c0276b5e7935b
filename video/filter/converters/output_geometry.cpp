/*
 * Turns the output type's plain numbers into the layout the converters write through:
 * takeOutputType stores format, bytes per pixel and a 4-byte-aligned stride, updateOutputGeometry
 * derives row order, start offset and row step from them, and selectOutputFormat runs both before
 * picking the converter from the format's table row. The remaining helpers answer pitch and
 * buffer-fit questions from the stored stride and pixel size.
 */
#include "video/filter/converters/output_geometry.h"

#include <algorithm>

#include "video/filter/converters/converter_choice.h"

namespace vfilter {

void takeOutputType(OutputGeometry& g, const OutputTypeInfo& type, int32_t pictureWidth) {
    if (type.formatIndex >= 0 && type.formatIndex < kOutputFormatCount) {
        g.outputFormat = type.formatIndex;
    }
    g.isVideoInfo2 = type.isVideoInfo2;
    g.bytesPerPixel = type.bitCount / 8;
    const uint32_t width = type.width > 0 ? static_cast<uint32_t>(type.width) : 0;
    // Width 721 at 3 bytes: 2163 + 3 = 2166, masked down to 2164.
    g.stride = (width * g.bytesPerPixel + 3) & ~3u;
    g.chromaWidth = pictureWidth > 0 ? static_cast<uint32_t>(pictureWidth) / 2 : 0;
    // Packed YUV is top-down whatever the sign of biHeight; RGB follows it.
    g.typeRowsBottomUp = g.outputFormat != kOutputYuy2 && type.height > 0;
}

void updateOutputGeometry(OutputGeometry& g, bool flip, int32_t pictureWidth, int32_t pictureHeight) {
    g.flipActive = flip != g.typeRowsBottomUp;
    const int32_t stride = static_cast<int32_t>(g.stride);
    const int32_t rowBytes = pictureWidth * static_cast<int32_t>(g.bytesPerPixel);
    if (g.flipActive) {
        // After a row of rowBytes, step back over it and one more stride to the previous row's
        // start: stride 2880 and rowBytes 2880 give -5760.
        g.rowStepBase = -(stride + rowBytes);
        g.startOffset = (pictureHeight - 1) * stride;
    } else {
        g.rowStepBase = stride - rowBytes;
        g.startOffset = 0;
    }
}

void selectOutputFormat(OutputGeometry& g, const OutputTypeInfo* type, const ConverterSettings& settings,
                        const PictureAdjustConstants& adjust, const OutputConverterTable& table) {
    if (type) {
        takeOutputType(g, *type, settings.pictureWidth);
    }
    updateOutputGeometry(g, settings.flip, settings.pictureWidth, settings.pictureHeight);
    g.converter = selectConverter(table.rows[g.outputFormat], settings.deinterlaceMode, settings.blendAllowed,
                                  settings.cpuLevel, adjust);
}

uint64_t pictureRowsInBuffer(uint64_t pictureHeight, uint64_t pitch, uint64_t rowBytes, size_t bufferSize) {
    if (pitch == 0 || rowBytes == 0 || bufferSize < rowBytes) return 0;
    // Counts the row starts whose full row fits: size 10000, rowBytes 2000 and pitch 2400 give
    // 8000 / 2400 + 1 = 4, the last row ending at 9200.
    return std::min<uint64_t>(pictureHeight, (uint64_t(bufferSize) - rowBytes) / pitch + 1);
}

int32_t rowPitchInBytes(const OutputGeometry& g, int32_t strideAdjust) {
    return static_cast<int32_t>(g.stride) + strideAdjust;
}

uint32_t rowPitchInPixels(const OutputGeometry& g, int32_t strideAdjust) {
    if (g.bytesPerPixel == 0) {
        return 0;
    }
    return static_cast<uint32_t>(rowPitchInBytes(g, strideAdjust)) / g.bytesPerPixel;
}

uint32_t outputBytesPerPixel(const OutputGeometry& g) { return g.bytesPerPixel; }

}  // namespace vfilter
