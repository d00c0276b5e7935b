// pcmsnr REFERENCE.s16 TEST.s16 [CHANNELS BLOCK]
// SNR of two S16LE files over their common length, and per block of BLOCK
// sample frames (default 256 frames of 2 channels) the median and worst.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/compare/compare.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pcmsnr REFERENCE.s16 TEST.s16 [CHANNELS BLOCK]\n");
        return 2;
    }
    const int channels = argc > 3 ? std::atoi(argv[3]) : 2;
    const int block = argc > 4 ? std::atoi(argv[4]) : 256;
    auto ref = compare::toSamples(compare::readFile(argv[1]));
    auto test = compare::toSamples(compare::readFile(argv[2]));
    const size_t n = std::min(ref.size(), test.size());
    std::vector<double> blocks;
    const size_t step = size_t(channels) * block;
    for (size_t i = 0; step && i + step <= n; i += step) blocks.push_back(compare::snr16(&ref[i], &test[i], step));
    std::sort(blocks.begin(), blocks.end());
    std::printf("samples %zu/%zu  SNR %.2f dB", ref.size(), test.size(), compare::snr16(ref.data(), test.data(), n));
    if (!blocks.empty())
        std::printf("  blocks %zu median %.2f worst %.2f", blocks.size(), blocks[blocks.size() / 2], blocks.front());
    std::printf("\n");
    return 0;
}
