// Motion vectors as the macroblock layer reads them.
#include "video/engine/motion_vectors.h"

#include "video/engine/bitstream_ring.h"
#include "video/engine/engine_state.h"
#include "video/engine/macroblock_tables.h"

namespace mpeg2 {

// The result stays in [-high, high). With rSize 1 (high 32), predictor 30, code 2 and residual 1
// give 30 + 2 + 1 + 1 = 34, which wraps to 34 - 64 = -30.
int decodeMotionComponent(int predictor, int rSize) {
    int motionCode = 0;
    const uint32_t peek = peekBits(10);
    // A leading 1 is motion_code 0 in one bit; any other code is looked up by all ten peeked bits.
    if (peek & 0x200) {
        skipBits(1);
    } else {
        const VlcEntry entry = kMotionCodeTable[peek];
        // A zero length marks a pattern with no code; the predictor comes back unchanged.
        if (entry.length == 0) {
            skipBits(1);  // the leading 0; no sign bit, no residual
            DecoderErrorCode = kErrorUnexpectedStartCode;
            return predictor;
        }
        skipBits(entry.length);
        motionCode = readBits(1) ? -entry.value : entry.value;
    }
    // A zero code reads neither a sign nor a residual.
    if (motionCode == 0) return predictor;
    // rSize 0, from f_code 1, has no residual bits.
    const int residual = rSize ? int(readBits(rSize)) : 0;
    const int high = 16 << rSize;
    if (motionCode > 0) {
        predictor += ((motionCode - 1) << rSize) + residual + 1;
        if (predictor >= high) predictor -= 2 * high;
    } else {
        predictor -= ((-motionCode - 1) << rSize) + residual + 1;
        if (predictor < -high) predictor += 2 * high;
    }
    return predictor;
}

namespace {

// Bits 0 give 0, 10 give +1 and 11 give -1.
int decodeDmvector() {
    if (!readBits(1)) return 0;
    return readBits(1) ? -1 : 1;
}

// f_code 0 is forbidden and 15 marks a direction without vectors: neither
// gives a range, so the slice is treated as damaged.
bool validFCode(int fCode) { return fCode >= 1 && fCode <= 14; }

void decodeVector(int r, int s) {
    MacroblockState& mb = macroblockState;
    const bool dual = s == 0 && mb.dualPrime;
    mb.pmv[r][s][0] = decodeMotionComponent(mb.pmv[r][s][0], pictureState.fCode[s][0] - 1);
    if (dual) mb.dmvector[0] = decodeDmvector();
    if (mb.fieldVectorsInFrame) {
        // The predictor is kept in frame lines; the field vector is coded in field lines.
        mb.pmv[r][s][1] = decodeMotionComponent(mb.pmv[r][s][1] >> 1, pictureState.fCode[s][1] - 1) * 2;
    } else {
        mb.pmv[r][s][1] = decodeMotionComponent(mb.pmv[r][s][1], pictureState.fCode[s][1] - 1);
    }
    if (dual) mb.dmvector[1] = decodeDmvector();
}

void decodeVectors(int s) {
    MacroblockState& mb = macroblockState;
    // Checked before any bit is read, so a bad f_code consumes nothing of the macroblock.
    if (!validFCode(pictureState.fCode[s][0]) || !validFCode(pictureState.fCode[s][1])) {
        DecoderErrorCode = kErrorInvalidFCode;
        return;
    }
    if (mb.motionVectorCount == 1) {
        // A single vector takes one select bit for both rows, except in frame format or forward
        // dual prime, where none is read.
        if (!mb.mvFormatFrame && !(s == 0 && mb.dualPrime)) {
            const int32_t select = int32_t(readBits(1));
            mb.motionVerticalFieldSelect[0][s] = select;
            mb.motionVerticalFieldSelect[1][s] = select;
        }
        decodeVector(0, s);
        // The second predictor copies the first, so the next macroblock predicts from the same
        // vector in either slot.
        mb.pmv[1][s][0] = mb.pmv[0][s][0];
        mb.pmv[1][s][1] = mb.pmv[0][s][1];
    } else {
        mb.motionVerticalFieldSelect[0][s] = int32_t(readBits(1));
        decodeVector(0, s);
        mb.motionVerticalFieldSelect[1][s] = int32_t(readBits(1));
        decodeVector(1, s);
    }
}

}  // namespace

void decodeForwardMotionVectors() { decodeVectors(0); }
void decodeBackwardMotionVectors() { decodeVectors(1); }

}  // namespace mpeg2
