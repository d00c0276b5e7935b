// Block layer of one macroblock: coded_block_pattern, intra DC, the
// coefficient kernels and the hand-over to the inverse DCT.
#include "video/engine/block_decoding.h"

#include <cstring>

#include "video/engine/bitstream_ring.h"
#include "video/engine/block_tables.h"
#include "video/engine/coefficient_kernels.h"
#include "video/engine/coefficient_tables.h"
#include "video/engine/cpu_detection.h"
#include "video/engine/engine_state.h"
#include "video/engine/idct.h"
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {
namespace {

// Where the six blocks of the macroblock at (x, y) go in currentPlanes.
struct BlockDestinations {
    uint8_t* lumaOrigin;
    uint8_t* chromaOrigin[2];
    int lumaPitch;  // between the lines of the macroblock (frame or field rows)
    int chromaPitch;
    uint8_t* block[6];
    int blockPitch[6];
};

BlockDestinations destinationsOf(int x, int y, bool fieldDct) {
    const int width = frameGeometry.codedWidth;
    const bool framePicture = pictureState.pictureStructure == kFramePicture;
    BlockDestinations d;
    d.lumaPitch = framePicture ? width : 2 * width;
    d.chromaPitch = framePicture ? width / 2 : width;
    d.lumaOrigin = decoderState.currentPlanes[0] + x + y * d.lumaPitch;
    for (int c = 0; c < 2; ++c) d.chromaOrigin[c] = decoderState.currentPlanes[1 + c] + x / 2 + (y / 2) * d.chromaPitch;
    // Field DCT: blocks 0 and 1 take the top-field lines, 2 and 3 the bottom.
    const int pitch = fieldDct ? 2 * width : d.lumaPitch;
    const int lower = fieldDct ? width : 8 * d.lumaPitch;
    d.block[0] = d.lumaOrigin;
    d.block[1] = d.lumaOrigin + 8;
    d.block[2] = d.lumaOrigin + lower;
    d.block[3] = d.lumaOrigin + lower + 8;
    d.block[4] = d.chromaOrigin[0];
    d.block[5] = d.chromaOrigin[1];
    for (int b = 0; b < 4; ++b) d.blockPitch[b] = pitch;
    d.blockPitch[4] = d.blockPitch[5] = d.chromaPitch;
    return d;
}

void copyRows(uint8_t* dest, int pitch, const uint8_t* source, int sourcePitch, int rows) {
    for (int j = 0; j < rows; ++j) std::memcpy(dest + j * pitch, source + j * sourcePitch, 8);
}

void resetDcPredictors() {
    const int reset = 128 << pictureState.intraDcPrecision;
    for (int& predictor : macroblockState.dcDctPred) predictor = reset;
}

// The blocks are kept all zero between uses: the inverse DCT clears the block
// it consumes, so only a block left behind by a failing kernel needs a clear.
int32_t* clearedBlock(int b) {
    currentBlock = blockCoefficients[b];
    return currentBlock;
}

// dct_dc_size and dct_dc_differential; the new predictor of `component`.
int decodeDcDifferential(int component) {
    const BlockCode size = component == 0 ? dcSizeLumaCodes[peekBits(9)] : dcSizeChromaCodes[peekBits(10)];
    skipBits(size.length);
    int differential = 0;
    if (size.value) {
        const int u = int(readBits(size.value));
        differential = u < (1 << (size.value - 1)) ? u + 1 - (1 << size.value) : u;
    }
    return macroblockState.dcDctPred[component] += differential;
}

int decodeIntraBlocks(const BlockDestinations& d) {
    const CoefficientKernel kernel = pictureState.intraVlcFormat ? blockKernels.intraB15 : blockKernels.intraB14;
    const uint8_t* scan = scanOrders[pictureState.alternateScan ? 1 : 0];
    for (int b = 0; b < 6; ++b) {
        clearedBlock(b);
        const int predictor = decodeDcDifferential(b < 4 ? 0 : b - 3);
        const int dc = predictor << (3 - pictureState.intraDcPrecision);
        if (!kernel(scan, dc)) {
            std::memset(blockCoefficients[b], 0, sizeof blockCoefficients[b]);
            // A block that ran past the written data is an under-run (the
            // picture ends), not a damaged slice.
            if (ringCheckpoint()) DecoderErrorCode = kErrorInvalidCoefficient;
            return 0;
        }
        idctKernels.put(d.block[b], d.blockPitch[b]);
        if (!ringCheckpoint() || DecoderErrorCode) return 0;
    }
    return 1;
}

int decodeNonIntraBlocks(const BlockDestinations& d, int pattern, bool fieldDct) {
    // The prediction of each block; under field DCT the luma blocks take
    // alternate rows of the 8-wide columns.
    const int lumaPitch = fieldDct ? 16 : 8;
    const int lowerRow = fieldDct ? 1 : 8;
    const uint8_t* prediction[6] = {
        predictionBuffer.lumaLeft[0],         predictionBuffer.lumaRight[0], predictionBuffer.lumaLeft[lowerRow],
        predictionBuffer.lumaRight[lowerRow], predictionBuffer.cb[0],        predictionBuffer.cr[0],
    };
    const uint8_t* scan = scanOrders[pictureState.alternateScan ? 1 : 0];
    for (int b = 0; b < 6; ++b) {
        const int predictionPitch = b < 4 ? lumaPitch : 8;
        if (!(pattern & (0x20 >> b))) {
            copyRows(d.block[b], d.blockPitch[b], prediction[b], predictionPitch, 8);
            continue;
        }
        clearedBlock(b);
        currentPredictionBlock = {prediction[b], predictionPitch};
        // A block that fails still adds what it had accumulated.
        const int ok = blockKernels.nonIntra(scan, 0);
        if (b < 4 && fieldDct)
            idctKernels.addFieldDct(d.block[b], d.blockPitch[b]);
        else
            idctKernels.addFrameDct(d.block[b], d.blockPitch[b]);
        if (!ringCheckpoint() || !ok || DecoderErrorCode) return 0;
    }
    resetDcPredictors();
    return 1;
}

}  // namespace

int decodeMacroblockBlocks(int x, int y) {
    const int type = macroblockState.macroblockType;
    int pattern;
    if (type & kMbPattern) {
        const BlockCode code = codedBlockPatternCodes[peekBits(9)];
        if (code.length == 0) DecoderErrorCode = kErrorInvalidCodedBlockPattern;
        skipBits(code.length);
        pattern = code.value;
    } else if (type & kMbIntra) {
        pattern = 63;
    } else {
        copyPrediction(x, y);
        resetDcPredictors();
        return 1;
    }
    if (DecoderErrorCode) return 0;

    const bool fieldDct = pictureState.pictureStructure == kFramePicture && macroblockState.dctType == 1;
    const BlockDestinations d = destinationsOf(x, y, fieldDct);
    if (type & kMbIntra) return decodeIntraBlocks(d);
    return decodeNonIntraBlocks(d, pattern, fieldDct);
}

void copyPrediction(int x, int y) {
    const BlockDestinations d = destinationsOf(x, y, false);
    copyRows(d.lumaOrigin, d.lumaPitch, predictionBuffer.lumaLeft[0], 8, 16);
    copyRows(d.lumaOrigin + 8, d.lumaPitch, predictionBuffer.lumaRight[0], 8, 16);
    copyRows(d.chromaOrigin[0], d.chromaPitch, predictionBuffer.cb[0], 8, 8);
    copyRows(d.chromaOrigin[1], d.chromaPitch, predictionBuffer.cr[0], 8, 8);
}

int selectBlockKernels() {
    blockKernels = blockKernelsForLevel(kernelLevel());
    idctKernels = idctKernelsForLevel(kernelLevel());
    return 1;
}

}  // namespace mpeg2
