// ac3bench STREAM.ac3 [PASSES]
// Decodes the whole stream from memory through decodeFrame, PASSES times
// (default 5), and prints the fastest pass: seconds, and how many times
// faster than real time. The PCM goes nowhere.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/ac3/ac3_decoder.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ac3bench STREAM.ac3 [PASSES]\n");
        return 2;
    }
    // A missing, zero or non-numeric count (atoi gives 0) is raised to 1.
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<uint8_t> data;
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::fprintf(stderr, "ac3bench: cannot read %s\n", argv[1]);
        return 1;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    const size_t size = data.size();
    // Zero bytes after the stream, one maximum frame plus 16, keep reads near its end inside the
    // vector.
    data.resize(size + ac3::kMaxFrameBytes + 16, 0);

    // Static keeps the largest output buffer off the stack.
    static uint8_t pcm[ac3::kMaxOutputBytes];
    double best = 1e30;
    long long bytesOut = 0;
    unsigned checksum = 0;
    for (int p = 0; p < passes; ++p) {
        auto t0 = std::chrono::steady_clock::now();
        // Each pass starts from a fresh decoder, so every pass does the same work; the init is
        // inside the timed span.
        ac3::ac3DecoderInit();
        bytesOut = 0;
        size_t pos = 0;
        while (pos < size) {
            // At most 8192 bytes are offered per call, like a streaming caller. On return, len
            // holds how many bytes may be dropped.
            uint32_t len = static_cast<uint32_t>(std::min<size_t>(8192, size - pos));
            int bytes = ac3::decodeFrame(data.data() + pos, &len, pcm);
            bytesOut += bytes;
            // bytes / 2 picks a byte in the middle of the block just written.
            if (bytes > 0) checksum += pcm[bytes / 2];  // keeps the work observable
            // A zero len means nothing can be dropped (e.g. a partial frame at the end), so
            // advancing would loop forever.
            if (len == 0) break;
            pos += len;
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, s);
    }
    const int rate = ac3::ac3StreamSampleRate();
    // bytesOut is from the last pass, 4 bytes per stereo sample; e.g. 1536000 bytes at 48000 Hz is
    // 8 s.
    const double audioSeconds = rate ? bytesOut / 4.0 / rate : 0;
    std::printf("ac3bench: %.1f s of audio, fastest of %d passes %.4f s, %.0fx real time (check %u)\n", audioSeconds,
                passes, best, best > 0 ? audioSeconds / best : 0.0, checksum & 0xFF);
    return 0;
}
