// The AC-3 core: the 512-point transforms, the dither runs, the coupled
// bands, the fold-down and the PCM interleave of every processor level, and
// decodeFrame on corpus streams.
// All of them restore the floating-point state before they return.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/ac3/ac3_coupling.h"
#include "audio/ac3/ac3_decoder.h"
#include "audio/ac3/ac3_dither.h"
#include "audio/ac3/ac3_fold_down.h"
#include "audio/ac3/ac3_imdct.h"
#include "audio/ac3/ac3_pcm.h"
#include "audio/ac3/ac3_state.h"
#include "tests/packed_state/entry_table.h"

namespace packed_state {
namespace {

// Forces the synthesis level, builds the twiddles and runs one 512-point kernel for the given
// headroom class, then clears the forced level with -1.
void runImdct512(int level, int headroomClass) {
    ac3::forceSynthesisCpuLevelForTesting(level);
    ac3::initFixedTwiddles();
    static int16_t coefficients[256], out[512], overlap[256];
    // For example, i = 5 gives 4985 % 8001 - 4000 = 985. Every value lies in -4000..4000.
    for (int i = 0; i < 256; ++i) coefficients[i] = int16_t((i * 997) % 8001 - 4000);
    ac3::imdctKernelsForLevel(level).long512[headroomClass](coefficients, out, overlap);
    ac3::forceSynthesisCpuLevelForTesting(-1);
}

void runInterleave(int level) {
    static int16_t left[256], right[256];
    static uint8_t pcm[1024];
    // Left runs 0..25500 and right 0..-19635. Two channels of 256 16-bit samples fill the 1024 PCM
    // bytes.
    for (int i = 0; i < 256; ++i) left[i] = int16_t(i * 100), right[i] = int16_t(-i * 77);
    ac3::interleaveKernelForLevel(level)(pcm, left, right);
}

void runFoldDown(int level) {
    static int16_t a[256], b[256], c[256], dst[256];
    for (int i = 0; i < 256; ++i) a[i] = int16_t(i * 90), b[i] = int16_t(-i * 33), c[i] = int16_t(i * 7);
    ac3::foldDownKernelForLevel(level)(dst, a, b, c);
}

void runDitherRun(int level) {
    static int16_t exponent[64], row[64];
    for (int i = 0; i < 64; ++i) exponent[i] = int16_t(i % 25);
    // A fixed seed, so every level runs the same dither sequence. The run covers 61 of the 64
    // entries.
    uint32_t state = 12345;
    ac3::ditherRunForLevel(level)(state, exponent, row, 61);
}

void runDecoupleBand(int level) {
    static int16_t v[24], exponent[24], row[24];
    for (int i = 0; i < 24; ++i) v[i] = int16_t(i * 1000 - 9000), exponent[i] = int16_t(i % 7);
    // Inputs run from -9000 (i = 0) to 14000 (i = 23), with exponents cycling 0..6.
    ac3::decoupleBandForLevel(level)(v, exponent, 1.75, row, 24);
}

// As the filter calls it: windows of the queued stream, dropping what each
// call says; checked after every call.
void decodeFrames(const std::string& stream, int level, int maxFrames) {
    std::vector<unsigned char> data = readMediaFile(stream);
    // A missing file has already failed the test inside mediaFile.
    if (data.empty()) return;
    const size_t size = data.size();
    // Adds zero padding past the stream. Both pos and size keep the original length, so only the
    // decoder's reads can reach it.
    data.resize(size + ac3::kMaxFrameBytes + 16, 0);
    ac3::forceSynthesisCpuLevelForTesting(level);
    ac3::ac3DecoderInit();
    static uint8_t pcm[ac3::kMaxOutputBytes];
    int frames = 0;
    for (size_t pos = 0; pos < size && frames < maxFrames;) {
        // len goes in as the window size, at most 8192, and comes back as the bytes consumed. A
        // 10000-byte stream starts with an 8192-byte window.
        uint32_t len = uint32_t(std::min<size_t>(size - pos, 8192));
        if (ac3::decodeFrame(data.data() + pos, &len, pcm) > 0) ++frames;
        expectPackedStateClear("decodeFrame on " + stream + " at level " + std::to_string(level));
        // Nothing consumed would repeat the same window forever.
        if (len == 0) break;
        pos += len;
    }
    ac3::ac3DecoderStop();
    ac3::forceSynthesisCpuLevelForTesting(-1);
    // The loop ends after maxFrames frames or at the end of the data. Zero decoded frames fails
    // the entry.
    if (frames == 0) ADD_FAILURE() << stream << ": no frame decoded";
}

}  // namespace

// Each level adds 3 transform, 4 kernel and 3 stream entries, so four levels give 40 entries.
std::vector<Entry> ac3Entries() {
    std::vector<Entry> out;
    for (int level = 0; level <= 3; ++level) {
        const std::string suffix = "_level" + std::to_string(level);
        for (int cls = 0; cls < 3; ++cls) {
            out.push_back({"imdct512_class" + std::to_string(cls) + suffix, [level, cls] { runImdct512(level, cls); }});
        }
        out.push_back({"interleave" + suffix, [level] { runInterleave(level); }});
        out.push_back({"foldDown" + suffix, [level] { runFoldDown(level); }});
        out.push_back({"ditherRun" + suffix, [level] { runDitherRun(level); }});
        out.push_back({"decoupleBand" + suffix, [level] { runDecoupleBand(level); }});
        // Five channels with coupling, short blocks in the dense streams, a
        // mono stream; 20 frames each.
        for (const char* stream : {"ac3_dense_5_1_coupling", "ac3_dense_stereo_rematrix", "ac3_tone_mono"}) {
            out.push_back({std::string("decodeFrame_") + stream + suffix,
                           [level, stream] { decodeFrames(std::string(stream) + ".ac3", level, 20); }});
        }
    }
    return out;
}

}  // namespace packed_state
