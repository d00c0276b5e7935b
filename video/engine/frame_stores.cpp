// Frame-store allocation, rotation and geometry.
#include "video/engine/frame_stores.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "video/engine/block_decoding.h"
#include "video/engine/motion_compensation.h"

namespace mpeg2 {

namespace {

// Raw allocations, for freeing: [plane][store].
void* rawAllocations[3][3];

// This always moves forward 1 to 32 bytes, a full 32 even for an already aligned pointer, which is
// why each malloc asks for 32 extra bytes.
uint8_t* aligned32(void* raw) {
    uintptr_t p = reinterpret_cast<uintptr_t>(raw);
    return reinterpret_cast<uint8_t*>(p + 32 - p % 32);
}

// Index 0 and 1 map to the references, and every other index maps to the B store; rawAllocations
// uses the same store index.
uint8_t** storeByIndex(int store) {
    switch (store) {
        case 0: return frameStores.newerReference;
        case 1: return frameStores.olderReference;
        default: return frameStores.bPicture;
    }
}

}  // namespace

void computeDimensions() {
    const SequenceState& s = sequenceState;
    FrameGeometry& g = frameGeometry;
    g.mbWidth = (s.horizontalSize + 15) >> 4;
    // An interlaced height is rounded to a multiple of 32 so each field holds whole macroblock
    // rows. For example, 1000 lines give 63 rows when progressive but 2 * (1031 >> 5) = 64 when
    // interlaced.
    g.mbHeight = s.progressiveSequence ? (s.verticalSize + 15) >> 4 : 2 * ((s.verticalSize + 31) >> 5);
    g.codedWidth = g.mbWidth * 16;
    g.codedHeight = g.mbHeight * 16;
    g.predictionLimit = (g.codedHeight - 14) * g.codedWidth;
}

void freeFrameStores() {
    for (auto& plane : rawAllocations) {
        for (void*& raw : plane) {
            std::free(raw);
            raw = nullptr;
        }
    }
    // With storesAllocated false, decodePicture refuses to decode and flushLastReference returns 0
    // until stores are allocated again.
    frameStores = {};
    decoderState.storesAllocated = false;
    decoderState.allocatedWidth = 0;
    decoderState.allocatedHeight = 0;
}

int allocateFrameStores() {
    const SequenceState& s = sequenceState;
    if (s.chromaFormat != 1) return kUnsupportedStream;
    if (s.horizontalSize <= 0 || s.verticalSize <= 0 || s.horizontalSize > kMaxHorizontalSize ||
        s.verticalSize > kMaxVerticalSize)
        return kUnsupportedStream;

    const FrameGeometry& g = frameGeometry;
    if (decoderState.storesAllocated) {
        // Stores of an earlier, larger sequence are reused; smaller ones would
        // be overrun, so they are replaced.
        if (int64_t(g.codedWidth) * g.codedHeight <=
            int64_t(decoderState.allocatedWidth) * decoderState.allocatedHeight)
            return kAllocated;
        freeFrameStores();
    }

    const size_t lumaSize = size_t(g.codedWidth) * size_t(g.codedHeight);
    // In 4:2:0 each chroma plane is half the width and half the height, so it holds a quarter of
    // the luma samples.
    const size_t sizes[3] = {lumaSize, lumaSize / 4, lumaSize / 4};
    for (int plane = 0; plane < 3; ++plane) {
        for (int store = 0; store < 3; ++store) {
            void* raw = std::malloc(sizes[plane] + 32);
            if (!raw) {
                // A failure partway frees the stores already made; entries not yet allocated are
                // null, and free ignores them.
                freeFrameStores();
                return kOutOfMemory;
            }
            rawAllocations[plane][store] = raw;
            uint8_t* planeStart = aligned32(raw);
            std::memset(planeStart, plane == 0 ? 16 : 128, sizes[plane]);  // black
            storeByIndex(store)[plane] = planeStart;
        }
    }
    // The kernels are chosen only on a fresh allocation; reused stores return earlier with the
    // previous choice.
    selectMotionKernels();
    selectBlockKernels();
    decoderState.allocatedWidth = g.codedWidth;
    decoderState.allocatedHeight = g.codedHeight;
    decoderState.storesAllocated = true;
    return kAllocated;
}

void setupPictureBuffers() {
    const PictureState& p = pictureState;
    const bool bPicture = p.pictureCodingType == kPictureB;
    for (int i = 0; i < 3; ++i) {
        if (bPicture) {
            decoderState.currentPlanes[i] = frameStores.bPicture[i];
        } else {
            // The stores rotate only on the first field or a frame picture: the previous newer
            // reference becomes the older one, and the old older store is overwritten. A second
            // field therefore lands in the same store as its first field.
            if (decoderState.secondFieldPending == 0)
                std::swap(frameStores.olderReference[i], frameStores.newerReference[i]);
            decoderState.currentPlanes[i] = frameStores.newerReference[i];
        }
        // A bottom field starts one frame line down, which is codedWidth bytes for luma and half
        // that for the chroma planes.
        if (p.pictureStructure == kBottomField)
            decoderState.currentPlanes[i] += i == 0 ? frameGeometry.codedWidth : frameGeometry.codedWidth / 2;
    }
}

}  // namespace mpeg2
