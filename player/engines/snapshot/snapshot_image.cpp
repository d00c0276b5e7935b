#include "player/engines/snapshot/snapshot_image.h"

#include <cstdio>
#include <cstring>

#include "video/filter/converters/converter_routines.h"

namespace snapshot {

namespace {

// The converter of the snapshot: RGB24, every inner row the halves-and-one
// average of itself and the row below, no picture adjustment.
constexpr vfilter::ConverterRoutine kMmxConverter = &vfilter::yuv420ToRgb24BlendMmx;

// Larger pictures than any MPEG-2 level allows are refused before any size
// arithmetic can wrap.
constexpr int32_t kMaxSide = 16384;

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

uint32_t get16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

void putFileHeader(uint8_t* p, uint32_t fileSize, uint32_t pixelOffset) {
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, fileSize);
    put32(p + 6, 0);  // both reserved words
    put32(p + 10, pixelOffset);
}

}  // namespace

bool canConvertPicture(int32_t width, int32_t height) {
    if (width <= 0 || width % 8 != 0 || height < 4 || height % 2 != 0) return false;
    if (width > kMaxSide || height > kMaxSide) return false;
    const uint64_t fileSize = kDecoderBmpHeaderBytes + uint64_t{3} * uint64_t(width) * uint64_t(height);
    return fileSize <= UINT32_MAX;
}

size_t rgb24ImageBytes(int32_t width, int32_t height) {
    if (!canConvertPicture(width, height)) return 0;
    return size_t{3} * size_t(width) * size_t(height);
}

bool convertToBottomUpRgb24(const SourceFrame& frame, uint8_t* image, size_t imageBytes,
                            vfilter::ConverterRoutine routine) {
    const size_t bytes = rgb24ImageBytes(frame.width, frame.height);
    if (bytes == 0 || !image || imageBytes < bytes || !frame.y || !frame.cb || !frame.cr) return false;
    const uint32_t w = static_cast<uint32_t>(frame.width), h = static_cast<uint32_t>(frame.height);
    // The last row read of each plane must end inside it.
    if (frame.lumaPitch < w || frame.chromaPitch < w / 2) return false;
    if (frame.lumaBytes < uint64_t{frame.lumaPitch} * (h - 1) + w) return false;
    if (frame.chromaBytes < uint64_t{frame.chromaPitch} * (h / 2 - 1) + w / 2) return false;

    vfilter::ConverterFrameState state{};
    state.yPlane = frame.y;
    state.cbPlane = frame.cb;
    state.crPlane = frame.cr;
    state.chromaWidth = w / 2;
    state.height = h;
    state.lumaPitch = frame.lumaPitch;
    state.chromaPitch = frame.chromaPitch;
    // Picture row r lands in image row h - 1 - r: start in the last row and
    // step back over two rows' worth after each row written.
    state.destination = image + size_t{3} * w * (h - 1);
    state.rowStep = -6 * static_cast<int32_t>(w);
    const vfilter::PictureAdjustConstants neutral{};
    (routine ? routine : kMmxConverter)(state, neutral);
    return true;
}

std::array<uint8_t, kDecoderBmpHeaderBytes> decoderFrameBmpHeaders(int32_t width, int32_t height) {
    std::array<uint8_t, kDecoderBmpHeaderBytes> h{};
    const uint32_t imageBytes = static_cast<uint32_t>(rgb24ImageBytes(width, height));
    putFileHeader(h.data(), static_cast<uint32_t>(kDecoderBmpHeaderBytes) + imageBytes,
                  static_cast<uint32_t>(kDecoderBmpHeaderBytes));
    uint8_t* info = h.data() + kFileHeaderBytes;
    put32(info, kInfoHeaderBytes);
    put32(info + 4, static_cast<uint32_t>(width));
    put32(info + 8, static_cast<uint32_t>(height));  // positive: bottom-up
    put16(info + 12, 1);
    put16(info + 14, 24);
    // Compression BI_RGB, image size, resolutions and colour counts stay 0.
    return h;
}

namespace {

// The bytes before the pixels of a packed image: its header, the masks that
// follow a 40-byte header for bit fields, and the colour table. False for a
// header too short, or a compression other than RGB or bit fields.
bool bytesBeforePixels(const uint8_t* packed, size_t size, uint64_t* before) {
    if (!packed || size < kInfoHeaderBytes) return false;
    const uint64_t infoSize = get32(packed);
    const uint32_t bitCount = get16(packed + 14);
    const uint32_t compression = get32(packed + 16);
    const uint64_t coloursUsed = get32(packed + 32);
    if (compression != kBiRgb && compression != kBiBitfields) return false;
    if (infoSize < kInfoHeaderBytes) return false;
    *before = infoSize;
    // Headers of 52 bytes and more carry the masks inside themselves.
    if (compression == kBiBitfields && infoSize == kInfoHeaderBytes) *before += 12;
    if (coloursUsed != 0) {
        *before += 4 * coloursUsed;
    } else if (bitCount <= 8) {
        *before += uint64_t{4} << bitCount;
    }
    return *before <= size;
}

}  // namespace

bool currentImageFileHeader(const uint8_t* packed, size_t size, std::array<uint8_t, kFileHeaderBytes>* header) {
    uint64_t before = 0;
    if (!header || !bytesBeforePixels(packed, size, &before)) return false;
    if (uint64_t{size} + kFileHeaderBytes > UINT32_MAX) return false;
    putFileHeader(header->data(), static_cast<uint32_t>(size + kFileHeaderBytes),
                  static_cast<uint32_t>(kFileHeaderBytes + before));
    return true;
}

bool packedImageLength(const uint8_t* packed, size_t available, size_t* length) {
    uint64_t before = 0;
    if (!length || !bytesBeforePixels(packed, available, &before)) return false;
    const int64_t width = static_cast<int32_t>(get32(packed + 4));
    const int64_t height = static_cast<int32_t>(get32(packed + 8));
    const uint32_t bitCount = get16(packed + 14);
    uint64_t pixels = get32(packed + 20);
    if (pixels == 0) {
        if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide || bitCount == 0 ||
            bitCount > 32)
            return false;
        const uint64_t rowBytes = (uint64_t(width) * bitCount + 31) / 32 * 4;
        pixels = rowBytes * uint64_t(height < 0 ? -height : height);
    }
    if (before + pixels > available) return false;
    *length = static_cast<size_t>(before + pixels);
    return true;
}

bool writeWholeFile(const char* path, const FilePiece* pieces, size_t count) {
    if (!path) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = true;
    for (size_t i = 0; ok && i < count; ++i)
        ok = pieces[i].bytes == 0 || std::fwrite(pieces[i].data, 1, pieces[i].bytes, file) == pieces[i].bytes;
    // Buffered bytes meet a full disk only here.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) std::remove(path);
    return ok;
}

}  // namespace snapshot
