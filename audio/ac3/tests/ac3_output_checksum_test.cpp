// The whole decoder's output, byte for byte, against checksums recorded
// before its speed work: every corpus stream intact, and the short ones also
// with damaged frames whose CRCs were repaired (so the error paths inside
// blocks run), with the MMX and the SSE2 kernels. A stream whose own
// checksum differs from the recorded one (a corpus made by another encoder
// version) is skipped, not failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/ac3/ac3_decoder.h"
#include "audio/ac3/ac3_frame_sizes.h"
#include "audio/ac3/ac3_imdct.h"
#include "audio/ac3/tests/ac3_frame_writer.h"

namespace ac3 {
namespace {

namespace fs = std::filesystem;

uint64_t fnv1a(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

std::vector<uint8_t> readAll(const fs::path& p) {
    std::vector<uint8_t> d;
    FILE* f = std::fopen(p.string().c_str(), "rb");
    if (!f) return d;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) d.insert(d.end(), chunk, chunk + n);
    std::fclose(f);
    return d;
}

// The decode as ac3decode runs it: 8192-byte windows, zeros past the end.
uint64_t decodeChecksum(std::vector<uint8_t> data, size_t* pcmBytes) {
    const size_t size = data.size();
    data.resize(size + kMaxFrameBytes + 16, 0);
    ac3DecoderInit();
    static uint8_t out[kMaxOutputBytes];
    uint64_t h = fnv1a(nullptr, 0);
    *pcmBytes = 0;
    size_t pos = 0;
    while (pos < size) {
        uint32_t len = static_cast<uint32_t>(size - pos < 8192 ? size - pos : 8192);
        const int bytes = decodeFrame(data.data() + pos, &len, out);
        h = fnv1a(out, static_cast<size_t>(bytes), h);
        *pcmBytes += static_cast<size_t>(bytes);
        if (len == 0) break;
        pos += len;
    }
    return h;
}

// Every second frame gets bit flips after its syncinfo and a repaired CRC.
std::vector<uint8_t> damaged(std::vector<uint8_t> data) {
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    size_t p = 0;
    for (int count = 0; p + 5 <= data.size(); ++count) {
        const int fscod = data[p + 4] >> 6;
        if (data[p] != 0x0B || data[p + 1] != 0x77 || fscod == 3) break;
        const size_t frame = 2u * kFrameSizeTable[data[p + 4] & 0x3F].words[fscod];
        if (frame < 16 || p + frame > data.size()) break;
        if (count % 2) {
            for (int k = 0; k < 3; ++k) data[p + 8 + next() % (frame - 10)] ^= static_cast<uint8_t>(1u << (next() % 8));
            std::vector<uint8_t> f(data.begin() + p, data.begin() + p + frame);
            test::fixCrc(f);
            std::copy(f.begin(), f.end(), data.begin() + p);
        }
        p += frame;
    }
    return data;
}

struct Recorded {
    const char* stream;
    uint64_t input;
    uint64_t intact, broken;
    size_t intactBytes, brokenBytes;
};

// Taken with the decoder as it was before its speed work (every processor
// level gave the same bytes).
const Recorded kRecorded[] = {
#include "ac3_output_checksums.inc"
};

TEST(Ac3OutputChecksums, EveryStreamDecodesToTheRecordedBytesAtLevelsZeroAndThree) {
    const char* media = std::getenv("QUINTARO_MEDIA");
    if (!media) GTEST_SKIP() << "QUINTARO_MEDIA not set";
    int compared = 0;
    for (const Recorded& r : kRecorded) {
        const std::vector<uint8_t> data = readAll(fs::path(media) / r.stream);
        if (data.empty() || fnv1a(data.data(), data.size()) != r.input) {
            std::printf("%s: not the recorded stream, skipped\n", r.stream);
            continue;
        }
        // The minute-long bench stream intact only: damaged, it adds nothing
        // the short streams do not, at ten times their cost.
        const bool withDamage = data.size() < (1u << 20);
        const std::vector<uint8_t> broken = withDamage ? damaged(data) : std::vector<uint8_t>();
        // Levels 1 and 2 run level 0's kernels.
        for (int level : {0, 3}) {
            forceSynthesisCpuLevelForTesting(level);
            size_t n = 0;
            EXPECT_EQ(decodeChecksum(data, &n), r.intact) << r.stream << " at level " << level;
            EXPECT_EQ(n, r.intactBytes) << r.stream << " at level " << level;
            if (!withDamage) continue;
            EXPECT_EQ(decodeChecksum(broken, &n), r.broken) << r.stream << " damaged, at level " << level;
            EXPECT_EQ(n, r.brokenBytes) << r.stream << " damaged, at level " << level;
        }
        ++compared;
    }
    forceSynthesisCpuLevelForTesting(-1);
    ac3DecoderInit();
    if (compared == 0) GTEST_SKIP() << "no recorded stream in the corpus";
}

}  // namespace
}  // namespace ac3
