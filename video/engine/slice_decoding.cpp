// Slice start, macroblock headers, skipped macroblocks and the predictors.
#include "video/engine/slice_decoding.h"

#include <algorithm>

#include "video/engine/bitstream_ring.h"
#include "video/engine/block_decoding.h"
#include "video/engine/engine_state.h"
#include "video/engine/macroblock_tables.h"
#include "video/engine/motion_compensation.h"
#include "video/engine/motion_vectors.h"
#include "video/engine/quant_matrices.h"
#include "video/engine/stream_headers.h"

namespace mpeg2 {

// Zero at load. Only decodeSlice, abandonSlice and resetEngineForTesting touch these counters.
SliceLayerCounters sliceLayerCounters = {};

namespace {

constexpr uint32_t kMacroblockStuffing = 15;  // 0000 0001 111
constexpr uint32_t kMacroblockEscape = 8;     // 0000 0001 000

void resetDcPredictors() {
    // For example, intra_dc_precision 2 gives 512 for all three components.
    const int32_t reset = 128 << pictureState.intraDcPrecision;
    macroblockState.dcDctPred[0] = macroblockState.dcDctPred[1] = macroblockState.dcDctPred[2] = reset;
}

void resetForwardPredictors() {
    MacroblockState& mb = macroblockState;
    // Clears only the [r][0] predictors of both vectors and leaves the [r][1] set. A P macroblock
    // without forward motion zeroes just these.
    mb.pmv[0][0][0] = mb.pmv[0][0][1] = mb.pmv[1][0][0] = mb.pmv[1][0][1] = 0;
}

void resetAllPredictors() {
    for (auto& r : macroblockState.pmv)
        for (auto& s : r) s[0] = s[1] = 0;
}

// A damaged slice: the rest of it keeps what the store held.
int abandonSlice() {
    ++sliceLayerCounters.slicesAbandoned;
    sliceLayerCounters.lastAbandonError = DecoderErrorCode;
    DecoderErrorCode = kErrorNone;
    return 0;
}

// In a frame picture, motion type 1 uses two field vectors, 2 uses one frame vector and 3 is dual
// prime. In a field picture, type 2 uses two vectors and every other type uses one.
void deriveVectorFormat(bool framePicture) {
    MacroblockState& mb = macroblockState;
    if (framePicture) {
        mb.motionVectorCount = mb.motionType == 1 ? 2 : 1;
        mb.mvFormatFrame = mb.motionType == 2 ? 1 : 0;
        mb.fieldVectorsInFrame = 1 - mb.mvFormatFrame;
    } else {
        mb.motionVectorCount = mb.motionType == 2 ? 2 : 1;
        mb.mvFormatFrame = 0;
        mb.fieldVectorsInFrame = 0;
    }
    mb.dualPrime = mb.motionType == 3 ? 1 : 0;
}

int readMacroblockType() {
    switch (pictureState.pictureCodingType) {
        case kPictureI:
            if (readBits(1)) return kMbIntra;
            if (readBits(1)) return kMbIntra | kMbQuant;
            break;
        case kPictureP:
        case kPictureB: {
            const auto& table = pictureState.pictureCodingType == kPictureP ? kMacroblockTypeP : kMacroblockTypeB;
            // The 6-bit peek indexes the table directly. An entry of length 0 marks a code that
            // does not exist.
            const VlcEntry entry = table[peekBits(6)];
            if (entry.length) {
                skipBits(entry.length);
                return entry.value;
            }
            break;
        }
        default: break;  // D pictures and forbidden types carry no macroblock we decode
    }
    DecoderErrorCode = kErrorInvalidMacroblockType;
    return 0;
}

// The header of a coded macroblock through its vectors. False when the slice
// must be abandoned.
bool decodeMacroblockHeader() {
    MacroblockState& mb = macroblockState;
    const PictureState& p = pictureState;
    const bool framePicture = p.pictureStructure == kFramePicture;

    mb.macroblockType = readMacroblockType();
    if (DecoderErrorCode) return false;
    const int32_t type = mb.macroblockType;
    const bool intra = type & kMbIntra;
    const bool concealment = intra && p.concealmentMotionVectors;

    if (type & (kMbMotionForward | kMbMotionBackward)) {
        // With frame_pred_frame_dct, a frame picture carries no frame_motion_type bits and always
        // uses frame motion.
        mb.motionType = framePicture && p.framePredFrameDct ? 2 : int32_t(readBits(2));
        deriveVectorFormat(framePicture);
    } else if (concealment) {
        // Concealment vectors use the frame form in frame pictures and the field form in field
        // pictures, which sets up the vector counts before decodeForwardMotionVectors runs.
        mb.motionType = framePicture ? 2 : 1;
        deriveVectorFormat(framePicture);
    }

    // dct_type is coded only in frame pictures without frame_pred_frame_dct, and only for
    // macroblocks that have blocks (intra or pattern). Every other macroblock takes 0.
    mb.dctType = framePicture && !p.framePredFrameDct && (type & (kMbIntra | kMbPattern)) ? int32_t(readBits(1)) : 0;
    if (type & kMbQuant) setQuantiserScale();
    // A forbidden quantiser code returns false here. decodeSlice then abandons the slice.
    if (DecoderErrorCode) return false;

    if ((type & kMbMotionForward) || concealment) {
        decodeForwardMotionVectors();
        if (DecoderErrorCode) return false;
    }
    if (type & kMbMotionBackward) {
        decodeBackwardMotionVectors();
        if (DecoderErrorCode) return false;
    }

    if (intra) {
        if (concealment) {
            skipBits(1);  // marker bit
        } else {
            // Intra macroblocks without concealment vectors clear every motion vector predictor.
            resetAllPredictors();
        }
    } else if (p.pictureCodingType == kPictureP && !(type & kMbMotionForward)) {
        // No motion compensation: a zero forward vector from the same-parity field.
        resetForwardPredictors();
        if (framePicture) {
            mb.motionType = 2;
        } else {
            mb.motionType = 1;
            // A field picture predicts from the field of the same parity: 1 for a bottom field, 0
            // for a top field.
            mb.motionVerticalFieldSelect[0][0] = p.pictureStructure == kBottomField ? 1 : 0;
        }
    }
    return true;
}

// Sets up a skipped macroblock. In B pictures the previous macroblock's motion flags and vectors
// are kept and only the intra bit is cleared, so the skipped run repeats that prediction. In P
// pictures the forward predictors are zeroed and the prediction is taken from the same-parity
// field.
void prepareSkippedMacroblock() {
    MacroblockState& mb = macroblockState;
    const PictureState& p = pictureState;
    resetDcPredictors();
    if (p.pictureCodingType == kPictureP) resetForwardPredictors();
    if (p.pictureStructure == kFramePicture) {
        mb.motionType = 2;
    } else {
        mb.motionType = 1;
        const int32_t sameParity = p.pictureStructure == kBottomField ? 1 : 0;
        mb.motionVerticalFieldSelect[0][0] = sameParity;
        mb.motionVerticalFieldSelect[0][1] = sameParity;
    }
    mb.macroblockType &= ~kMbIntra;
}

}  // namespace

int readAddressIncrement() {
    int increment = 0;
    for (;;) {
        const uint32_t peek = peekBits(11);
        // Every valid address-increment code peeks to 24 or more in 11 bits. Anything smaller must
        // be the escape, the stuffing code or an invalid code.
        if (peek >= 24) break;
        if (peek == kMacroblockEscape) {
            // Each escape adds 33. One escape followed by the code for 1 gives 34.
            increment += 33;
        } else if (peek != kMacroblockStuffing) {
            DecoderErrorCode = kErrorInvalidAddressIncrement;
            return 0;
        }
        skipBits(11);
        // Checked every round: a run of escapes must not read past the data.
        if (!ringCheckpoint()) return 0;
    }
    const VlcEntry entry = kAddressIncrementTable[peekBits(11)];
    skipBits(entry.length);
    return increment + entry.value;
}

int decodeSlice(int count) {
    nextStartCode();
    if (DecoderErrorCode) return -1;
    const uint32_t startCode = peekBits(32);
    if (startCode < kSliceStartCodeFirst || startCode > kSliceStartCodeLast) {
        // Left unread: it belongs to the next picture (or a new sequence).
        DecoderErrorCode = kErrorUnexpectedStartCode;
        return -1;
    }
    skipBits(32);
    ++sliceLayerCounters.slicesStarted;
    // The low byte of the slice start code is the slice's vertical position, 1 to 0xAF.
    const int verticalPosition = int(startCode & 0xFF);

    const int extension = parseSliceHeader();
    // A forbidden quantiser code in the slice header loses only this slice. Any other error ends
    // the picture.
    if (DecoderErrorCode == kErrorInvalidQuantiserScale) return abandonSlice();
    if (DecoderErrorCode) return -1;
    const int firstIncrement = readAddressIncrement();
    if (DecoderErrorCode) return -1;

    resetAllPredictors();
    resetDcPredictors();

    const FrameGeometry& g = frameGeometry;
    // For example, with mbWidth 45, extension 0, vertical position 2 and first increment 1, the
    // address is (2 - 1) * 45 + 0 = 45. That gives column 0 and y = 16.
    int address = (extension * 128 + verticalPosition - 1) * g.mbWidth + firstIncrement - 1;
    if (address >= count) return -1;
    int column = address % g.mbWidth;
    int x = 16 * column;
    int y = 16 * (address / g.mbWidth);

    MacroblockState& mb = macroblockState;
    // Starting at 1 makes the first round decode the coded macroblock at the slice's address.
    int run = 1;
    for (;;) {
        if (run == 0) {
            // 23 zero bits can only begin a start code, so the slice has ended cleanly.
            if (peekBits(23) == 0) {
                ++sliceLayerCounters.slicesEnded;
                DecoderErrorCode = kErrorNone;
                return 0;
            }
            if (DecoderErrorCode) return abandonSlice();
            run = readAddressIncrement();
            // An under-run ends the picture so decoding can resume when more data arrives. Any
            // other increment error abandons only the slice.
            if (DecoderErrorCode == kErrorRingUnderrun) return -1;
            if (DecoderErrorCode) return abandonSlice();
        }
        int advance = 1;
        if (run > 1) {
            // Skipped macroblocks up to the coded one (or the row's end) all
            // take the same prediction: formed as one run.
            advance = std::min({run - 1, g.mbWidth - column, count - address});
            if (!ringCheckpoint()) return -1;
            prepareSkippedMacroblock();
            formPredictionsInPlace(x, y, advance);
        } else {
            if (!decodeMacroblockHeader()) {
                if (DecoderErrorCode == kErrorRingUnderrun) return -1;
                return abandonSlice();
            }
            if (!ringCheckpoint()) return -1;
            // Without residual the prediction is the macroblock: it goes
            // straight into the picture.
            if (!(mb.macroblockType & (kMbPattern | kMbIntra))) {
                formPredictionsInPlace(x, y);
                // A macroblock with no intra blocks resets the DC predictors, as a skipped one
                // does.
                resetDcPredictors();
            } else {
                // A non-intra macroblock with coded blocks builds its prediction in the buffer
                // first. decodeMacroblockBlocks then adds the residual or copies it. Intra
                // macroblocks form no prediction.
                if (!(mb.macroblockType & kMbIntra)) formPredictions(x, y);
                if (!decodeMacroblockBlocks(x, y)) {
                    if (DecoderErrorCode == kErrorRingUnderrun) return -1;
                    return abandonSlice();
                }
            }
        }

        address += advance;
        column += advance;
        x += 16 * advance;
        run -= advance;
        // advance never crosses the end of a row, so the column reaches mbWidth exactly.
        if (column == g.mbWidth) {
            column = 0;
            x = 0;
            y += 16;
        }
        // The last macroblock of the picture or field has been done, so the picture ends even if
        // the slice goes on.
        if (address >= count) {
            ++sliceLayerCounters.picturesCompleted;
            return -1;
        }
    }
}

}  // namespace mpeg2
