// Where and how the converted picture lands in the output buffer, from the
// output type's few numbers. The caller reads those numbers from its media
// type; nothing here knows the media-type structures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "video/filter/converters/converter_state.h"

namespace vfilter {

// What the output type says, reduced to plain values.
struct OutputTypeInfo {
    int32_t formatIndex;  // OutputFormatIndex of the subtype, or -1 for any other subtype
    bool isVideoInfo2;    // format block is a VIDEOINFOHEADER2
    uint32_t bitCount;    // biBitCount
    int32_t width;        // biWidth
    int32_t height;       // biHeight: for RGB, positive means bottom-up rows
};

struct OutputGeometry {
    int32_t outputFormat = kOutputYuy2;
    bool isVideoInfo2 = false;
    bool typeRowsBottomUp = false;  // the row order the output type asks for
    uint32_t bytesPerPixel = 0;
    uint32_t stride = 0;       // biWidth * bytesPerPixel, rounded up to 4
    uint32_t chromaWidth = 0;  // picture width / 2 when the type was taken
    bool flipActive = false;   // rows go bottom-up
    int32_t startOffset = 0;   // first picture row in the buffer
    int32_t rowStepBase = 0;   // added behind a row, before the stride adjust
    ConverterRoutine converter = nullptr;
};

// Takes format, bytes per pixel and stride from the type. A subtype outside
// the five keeps the previous format (and converter row) while the rest
// comes from the new type.
void takeOutputType(OutputGeometry& g, const OutputTypeInfo& type, int32_t pictureWidth);

// Flip and row placement for a W x H picture. The picture is written in the
// row order its type asks for, so it stands upright in the renderer: YUY2
// always top-down, RGB bottom-up when biHeight is positive and top-down when
// it is negative, whatever the format block; a set flip reverses the order.
void updateOutputGeometry(OutputGeometry& g, bool flip, int32_t pictureWidth, int32_t pictureHeight);

// What choosing a converter reads besides the geometry.
struct ConverterSettings {
    int32_t pictureWidth;
    int32_t pictureHeight;
    bool flip;
    int32_t deinterlaceMode;
    bool blendAllowed;
    int cpuLevel;
};

// The whole output-side update: the type if one is given (else the previous
// values stay), then the geometry, then the converter of the format's row.
void selectOutputFormat(OutputGeometry& g, const OutputTypeInfo* type, const ConverterSettings& settings,
                        const PictureAdjustConstants& adjust, const OutputConverterTable& table);

// The picture rows a buffer of bufferSize bytes holds whole: rows of
// rowBytes bytes, pitch bytes apart from the buffer's first byte, at most
// pictureHeight. A flipped output puts picture row 0 on the last of them,
// the converter and the subpicture alike, so a buffer shorter than the
// picture (a reconnection that failed) loses the picture's last rows and
// the subpicture stays where the picture is.
uint64_t pictureRowsInBuffer(uint64_t pictureHeight, uint64_t pitch, uint64_t rowBytes, size_t bufferSize);

int32_t rowPitchInBytes(const OutputGeometry& g, int32_t strideAdjust);
// 0 while no type with a usable bit count has been taken.
uint32_t rowPitchInPixels(const OutputGeometry& g, int32_t strideAdjust);
uint32_t outputBytesPerPixel(const OutputGeometry& g);

}  // namespace vfilter
