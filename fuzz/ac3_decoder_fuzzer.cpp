// Fuzz target: the AC-3 core's decodeFrame over windows of random length, as
// the audio filter calls it. The first bytes of the input seed the window
// lengths and the occasional restart; the rest is the stream. The stream sits
// in a buffer that ends exactly where the caller's guarantee ends (the largest
// frame plus four bytes behind the queued data), so any read past it is
// caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/ac3/ac3_decoder.h"
#include "audio/ac3/ac3_frame_sizes.h"
#include "audio/ac3/ac3_imdct.h"
#include "fuzz/fuzz_schedule.h"

namespace {

constexpr uint32_t kWindow = 8192;
constexpr uint32_t kReadSlack = ac3::kMaxFrameBytes + 4;

uint16_t crc16(const uint8_t* p, size_t n) {
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint32_t(p[i]) << 8;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1;
        crc &= 0xFFFF;
    }
    return uint16_t(crc);
}

// A mutated frame would almost never pass its CRC, and the fuzzer would never
// get past the sync search. So the first candidate in the window gets a crc2
// that makes its frame check out, unless the schedule wants the raw bytes.
void repairFirstCandidate(uint8_t* window, uint32_t len, size_t streamLeft) {
    for (uint32_t p = 0; p + 1 < len; ++p) {
        if (window[p] != 0x0B || window[p + 1] != 0x77) continue;
        if (p + 5 > streamLeft) return;
        const int fscod = window[p + 4] >> 6, frmsizecod = window[p + 4] & 0x3F;
        if (fscod == 3) return;
        const uint32_t bytes = 2u * ac3::kFrameSizeTable[frmsizecod].words[fscod];
        if (bytes < 8 || p + bytes > streamLeft) return;
        const uint16_t crc = crc16(window + p + 2, bytes - 4);
        window[p + bytes - 2] = uint8_t(crc >> 8);
        window[p + bytes - 1] = uint8_t(crc);
        return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Schedule schedule(data, size);
    const size_t skip = size < fuzzing::kScheduleBytes ? size : fuzzing::kScheduleBytes;
    const size_t streamSize = size - skip;
    std::vector<uint8_t> stream(streamSize + kReadSlack, 0);
    if (streamSize) std::memcpy(stream.data(), data + skip, streamSize);

    // Bits 2-3 pick the synthesis kernels' processor level.
    ac3::forceSynthesisCpuLevelForTesting((schedule.flags() >> 2) & 3);
    ac3::ac3DecoderInit();
    static uint8_t pcm[ac3::kMaxOutputBytes];
    size_t pos = 0;
    // Mostly the filter's full window; sometimes shorter ones.
    const bool fullWindows = schedule.flags() & 1;
    while (pos < streamSize) {
        const uint32_t left = uint32_t(streamSize - pos < kWindow ? streamSize - pos : kWindow);
        uint32_t window = fullWindows ? left : schedule.length(left);
        if (!(schedule.flags() & 2)) repairFirstCandidate(stream.data() + pos, window, streamSize - pos);
        uint32_t len = window;
        const int bytes = ac3::decodeFrame(stream.data() + pos, &len, pcm);
        if (bytes < 0 || bytes > int(ac3::kMaxOutputBytes) || bytes % 1024 != 0) std::abort();
        if (len > window) std::abort();
        if (len == 0) {
            // A frame that would end beyond the window waits for more data;
            // the full window always holds the largest frame.
            if (window == streamSize - pos) break;
            if (window >= kWindow) std::abort();
            window = left;
            len = window;
            ac3::decodeFrame(stream.data() + pos, &len, pcm);
            if (len == 0) {
                if (window == streamSize - pos) break;
                std::abort();
            }
        }
        pos += len;
        if (schedule.oneIn(64)) ac3::ac3DecoderInit();
    }
    ac3::ac3DecoderStop();
    return 0;
}
