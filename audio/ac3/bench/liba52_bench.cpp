// liba52_bench STREAM.ac3 [PASSES]
// liba52 driven as ac3bench drives our core: the whole stream from memory,
// every frame through a52_frame and its six a52_block, downmixed to stereo
// as a52dec's null output asks, PASSES times (default 5); prints the fastest
// pass. The warm in-memory figure to set beside ac3bench's (a52dec's own
// time is a whole process: start-up and file reading included).
#include <inttypes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <a52dec/a52.h>
#include <a52dec/mm_accel.h>
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: liba52_bench STREAM.ac3 [PASSES]\n");
        return 2;
    }
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<uint8_t> data;
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::fprintf(stderr, "liba52_bench: cannot read %s\n", argv[1]);
        return 1;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    const size_t size = data.size();
    data.resize(size + 4096, 0);

    // a52dec's default: its own FFT acceleration.
    a52_state_t* state = a52_init(MM_ACCEL_DJBFFT);
    double best = 1e30;
    long blocks = 0;
    double checksum = 0;
    for (int p = 0; p < passes; ++p) {
        auto t0 = std::chrono::steady_clock::now();
        blocks = 0;
        size_t pos = 0;
        while (pos + 7 <= size) {
            int flags, rate, bitRate;
            const int len = a52_syncinfo(data.data() + pos, &flags, &rate, &bitRate);
            if (len == 0 || pos + len > size) {
                ++pos;
                continue;
            }
            flags = A52_STEREO | A52_ADJUST_LEVEL;
            sample_t level = 1;
            if (a52_frame(state, data.data() + pos, &flags, &level, 0) == 0) {
                for (int b = 0; b < 6; ++b) {
                    if (a52_block(state) != 0) break;
                    ++blocks;
                }
                checksum += a52_samples(state)[17];  // keeps the work observable
            }
            pos += len;
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, s);
    }
    a52_free(state);
    std::printf("liba52_bench: %ld blocks, fastest of %d passes %.4f s (check %d)\n", blocks, passes, best,
                static_cast<int>(checksum) & 0xFF);
    return 0;
}
