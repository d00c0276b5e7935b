/*
 * Decodes AC-3 one frame per call: decodeFrame finds a sync frame, reads its bit stream info, then
 * takes each audio block through parsing, exponents, bit allocation, mantissas, rematrixing (2/0
 * only), the inverse transform and the stereo fold-down. The stages share the state in ac3_state.h
 * and report failures through frameError, which is checked before any later stage uses their
 * output. ac3DecoderInit builds the tables the stages read.
 */
#include "common/engine_owner.h"
#include "audio/ac3/ac3_decoder.h"

#include <atomic>
#include <cstring>

#include "audio/ac3/ac3_audio_block.h"
#include "audio/ac3/ac3_bit_allocation.h"
#include "audio/ac3/ac3_bit_reader.h"
#include "audio/ac3/ac3_bsi.h"
#include "audio/ac3/ac3_dither.h"
#include "audio/ac3/ac3_exponents.h"
#include "audio/ac3/ac3_mantissas.h"
#include "audio/ac3/ac3_rematrix.h"
#include "audio/ac3/ac3_state.h"
#include "audio/ac3/ac3_sync.h"

namespace ac3 {
namespace {

// Rate of the last accepted frame, for the caller's media type.
int32_t streamSampleRate;

// crc2 closes the frame: a block that reaches into it ran past its frame.
constexpr int64_t kCrc2Bits = 16;

EngineOwner decoderOwner;

}  // namespace

// These forward to one EngineOwner, so the whole process shares a single owner.
bool claimDecoder(const void* owner) { return decoderOwner.claim(owner); }
void releaseDecoder(const void* owner) { decoderOwner.release(owner); }
bool decoderOwnedBy(const void* owner) { return decoderOwner.ownedBy(owner); }
bool startDecoderStreaming(const void* owner) { return decoderOwner.startStreaming(owner); }
void stopDecoderStreaming(const void* owner) { decoderOwner.stopStreaming(owner); }

// Seeding the dither with 0 on every init makes each stream's dither sequence start at the same
// point.
int ac3DecoderInit() {
    std::memset(&syncInfo, 0, sizeof syncInfo);
    std::memset(&bsi, 0, sizeof bsi);
    std::memset(&audioBlock, 0, sizeof audioBlock);
    frameError = 0;
    streamSampleRate = 0;
    buildExponentGroupTable();
    buildMantissaGroupTables();
    initFixedTwiddles();
    seedDither(0);
    return 1;
}

void ac3DecoderStop() {}

int32_t ac3StreamSampleRate() { return streamSampleRate; }

int decodeFrame(const uint8_t* window, uint32_t* len, uint8_t* out) {
    if (!findSyncFrame(&syncInfo, window, len)) return 0;
    streamSampleRate = syncInfo.sampleRate;
    parseBsi(&bsi);
    // Fewer than 16 bits left after the stream info means the frame has already reached its crc2,
    // so nothing is decoded.
    if (bitsRemaining() < kCrc2Bits) {
        frameError = 1;
        return 0;
    }

    int b = 0;
    for (; b < kBlocksPerFrame; ++b) {
        // Only the rows of channels present this frame are cleared; bins that unpacking skips then
        // stay zero.
        for (int ch = 0; ch < bsi.nfchans; ++ch) std::memset(coefficients[ch], 0, sizeof coefficients[ch]);
        if (bsi.lfeon) std::memset(coefficients[kLfeRow], 0, sizeof coefficients[kLfeRow]);

        audioBlock.blockIndex = static_cast<uint16_t>(b);
        parseAudioBlock(&bsi, &audioBlock);
        if (frameError) break;
        decodeExponents(&bsi, &audioBlock);
        if (frameError) break;
        computeBitAllocation(syncInfo.fscod, &bsi, &audioBlock);
        unpackMantissas(&bsi, &audioBlock, coefficients);
        // A block that reads into crc2 is treated as broken, and the loop stops before it is
        // output. The result counts only earlier blocks: an error in block 3 returns 3 *
        // kBlockBytes.
        if (bitsRemaining() < kCrc2Bits) frameError = 1;
        if (frameError) break;
        if (bsi.acmod == 2) rematrix(&audioBlock, coefficients);
        runImdct(&bsi, &audioBlock, coefficients, imdctOut);
        foldDownToStereo(&audioBlock, &bsi, imdctOut, left, right);
        interleaveStereo(out + kBlockBytes * b, left, right);
    }
    return kBlockBytes * b;
}

}  // namespace ac3
