// The functions the filter drives the engine through: opening a sequence,
// one picture at a time, display order and field pairing.
#include "common/engine_owner.h"
#include <atomic>
#include <cstring>

#include "video/engine/bitstream_ring.h"
#include "video/engine/cpu_detection.h"
#include "video/engine/frame_stores.h"
#include "video/engine/message_box.h"
#include "video/engine/prediction_buffer.h"
#include "video/engine/slice_decoding.h"
#include "video/engine/stream_headers.h"
#include "video/engine/video_decoder.h"

namespace mpeg2 {

namespace {
EngineOwner engineOwner;
}  // namespace

bool claimEngine(const void* owner) { return engineOwner.claim(owner); }
void releaseEngine(const void* owner) { engineOwner.release(owner); }
bool engineOwnedBy(const void* owner) { return engineOwner.ownedBy(owner); }
bool startEngineStreaming(const void* owner) { return engineOwner.startStreaming(owner); }
void stopEngineStreaming(const void* owner) { engineOwner.stopStreaming(owner); }

int initDecoder() {
    resetBitstream();
    decoderState.endOfStream = false;
    decoderState.referencePending = false;
    detectCpuLevel();
    return 1;
}

void closeDecoder() {
    resetBitstream();
    // Neither kernel selection holds anything to release.
    if (decoderState.storesAllocated) freeFrameStores();
    decoderState.endOfStream = false;
    decoderState.referencePending = false;
}

void resetDecoder() {
    resetBitstream();
    DecoderErrorCode = kErrorNone;
    decoderState.endOfStream = false;
    decoderState.referencePending = false;
}

int openSequence(SequenceInfo* info) {
    DecoderErrorCode = kErrorNone;
    nextStartCode();
    if (DecoderErrorCode) return 0;
    // Everything before the first sequence header is dropped.
    while (readBits(32) != kSequenceHeaderCode) {
        nextStartCode();
        if (DecoderErrorCode) return 0;
    }
    parseSequenceHeader();
    computeDimensions();
    if (DecoderErrorCode) return 0;
    switch (allocateFrameStores()) {
        case kUnsupportedStream: showErrorMessage(kMessageOnly420, kMessageCaption); return 0;
        case kOutOfMemory: showErrorMessage(kMessageNoMemory, kMessageCaption); return 0;
        default: break;
    }
    *info = {frameGeometry.codedWidth, frameGeometry.codedHeight, sequenceState.aspectRatioInformation,
             sequenceState.frameRateCode};
    return 1;
}

int decodeNextPictureHeaders() {
    DecoderErrorCode = kErrorNone;
    return parseHeadersToPicture();
}

int pictureCodingType() { return pictureState.pictureCodingType; }

int decodePicture(FramePlanes* display) {
    DecoderErrorCode = kErrorNone;
    const PictureState& p = pictureState;
    const bool bPicture = p.pictureCodingType == kPictureB;
    // A refused later sequence leaves its geometry behind; the stores of the
    // earlier one may be too small for it.
    const bool storesFit = int64_t(frameGeometry.codedWidth) * frameGeometry.codedHeight <=
                           int64_t(decoderState.allocatedWidth) * decoderState.allocatedHeight;
    if (!decoderState.storesAllocated || !storesFit) {
        *display = bPicture ? frameStores.bPicture : frameStores.olderReference;
        return 0;
    }
    const bool framePicture = p.pictureStructure == kFramePicture;
    if (framePicture) decoderState.secondFieldPending = 0;
    setupPictureBuffers();
    // The block layer relies on the coefficient blocks being clear; start each
    // picture from that whatever was left in them before.
    std::memset(blockCoefficients, 0, sizeof blockCoefficients);

    // A field holds whole macroblock rows only, so an odd frame height in
    // macroblocks (possible only in a progressive sequence) cannot make the
    // second half-row run past the planes.
    const FrameGeometry& g = frameGeometry;
    const int count = framePicture ? g.mbWidth * g.mbHeight : g.mbWidth * (g.mbHeight / 2);
    while (decodeSlice(count) >= 0) {
    }
    clearPackedState();

    if (!bPicture) decoderState.referencePending = true;
    *display = bPicture ? frameStores.bPicture : frameStores.olderReference;
    DecoderErrorCode = kErrorNone;
    if (framePicture) return 0;
    decoderState.secondFieldPending ^= 1;
    return p.pictureStructure == kBottomField ? 2 : 1;
}

int isFrameComplete() { return decoderState.secondFieldPending == 0 ? 1 : 0; }

int isRepeatFirstFieldFrame() {
    return pictureState.pictureStructure == kFramePicture && pictureState.repeatFirstField == 1 ? 1 : 0;
}

int cpuLevel() { return decoderState.cpuLevel; }

void displayFramePlanes(FramePlanes* planes) {
    *planes = pictureState.pictureCodingType == kPictureB ? frameStores.bPicture : frameStores.olderReference;
}

void lastDecodedFramePlanes(FramePlanes* planes) {
    *planes = pictureState.pictureCodingType == kPictureB ? frameStores.bPicture : frameStores.newerReference;
}

void newestReferencePlanes(FramePlanes* planes) { *planes = frameStores.newerReference; }

void signalEndOfStream() {
    // The closing code ends the last picture's final slice and gives the
    // header walk a start code to stop on instead of stale ring bytes.
    static const uint8_t kEnd[4] = {0x00, 0x00, 0x01, 0xB7};
    if (!decoderState.endOfStream) appendBitstream(kEnd, sizeof kEnd);
    decoderState.endOfStream = true;
}

int flushLastReference(FramePlanes* display) {
    if (!decoderState.referencePending || !decoderState.storesAllocated) return 0;
    decoderState.referencePending = false;
    *display = frameStores.newerReference;
    return 1;
}

}  // namespace mpeg2
