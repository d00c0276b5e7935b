// block_kernels_bench: throughput of the coefficient kernels and of the
// inverse-DCT deliveries, each SIMD member beside its integer reference, on
// a fixed set of blocks shaped like those of a well-coded intra picture.
//
//   block_kernels_bench [rounds]
#include <mmintrin.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "video/engine/bitstream_ring.h"
#include "video/engine/coefficient_kernels.h"
#include "video/engine/coefficient_tables.h"
#include "video/engine/engine_state.h"
#include "video/engine/frame_stores.h"
#include "video/engine/idct.h"
#include "video/engine/prediction_buffer.h"

namespace {

using namespace mpeg2;

// A 64 KiB bit writer. Bits are ORed into zeroed bytes, so the buffer can be filled only once.
// size counts bits, not bytes.
struct Bits {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1 << 16, 0);
    uint32_t size = 0;
    // Writes the low length bits of value, most significant first. put(5, 4) appends 0, 1, 0, 1.
    void put(uint32_t value, int length) {
        for (int b = length - 1; b >= 0; --b, ++size)
            if ((value >> b) & 1) bytes[size / 8] |= uint8_t(0x80 >> (size % 8));
    }
};

// Intra blocks of B.14 codes: 8 to 20 coefficients at small runs, mostly
// short codes, some escapes, then end_of_block.
uint32_t makeBlocks(Bits& bits, int count) {
    // A fixed seed makes every run, and every kernel within a run, decode the same blocks.
    std::mt19937 rng(5);
    for (int b = 0; b < count; ++b) {
        // Between 8 and 20 coefficients per block. The loop also ends once the position i reaches
        // 60, so a block cannot run past the last coefficients.
        const int coefficients = 8 + int(rng() % 13);
        for (int n = 0, i = 1; n < coefficients && i < 60; ++n) {
            const int run = int(rng() % 3);
            i += run + 1;
            if (rng() % 8 == 0) {
                bits.put(1, 6);  // escape
                bits.put(uint32_t(run), 6);
                // The level lies in -100..99, and masking keeps its 12-bit two's complement form:
                // -1 becomes 4095.
                bits.put(uint32_t(int(rng() % 200) - 100) & 4095, 12);
            } else if (run == 0) {
                bits.put(3, 2);  // 11s: run 0 level 1
                bits.put(rng() & 1, 1);
            } else if (run == 1) {
                bits.put(3, 3);  // 011s: run 1 level 1
                bits.put(rng() & 1, 1);
            } else {
                bits.put(5, 4);  // 0101s: run 2 level 1
                bits.put(rng() & 1, 1);
            }
        }
        bits.put(2, 2);  // end_of_block
    }
    // The total length in bits; main divides it by the block count to print the average.
    return bits.size;
}

double nanosecondsPerBlock(const std::chrono::steady_clock::duration& d, long blocks) {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / double(blocks);
}

}  // namespace

int main(int argc, char** argv) {
    // The optional first argument sets the number of passes over all blocks; 2000 otherwise.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    constexpr int kBlocks = 256;
    Bits bits;
    const uint32_t totalBits = makeBlocks(bits, kBlocks);
    // The whole 64 KiB buffer is copied, so the ring holds the blocks followed by zero bits.
    std::memcpy(bitstreamRing.ring, bits.bytes.data(), bits.bytes.size());
    static uint16_t quant[64];
    // Quantiser values 16..79, one per coefficient position, fed to the intra kernels.
    for (int i = 0; i < 64; ++i) quant[i] = uint16_t(16 + i);
    intraQuantRow = quant;

    struct Kernel {
        const char* name;
        CoefficientKernel kernel;
    } kernels[] = {
        {"intra B.14 Sse2", decodeIntraB14Sse2},
        {"intra B.14 MmxExt", decodeIntraB14MmxExt},
        {"intra B.14 Mmx", decodeIntraB14Mmx},
        {"intra B.14 reference", decodeIntraB14Reference},
    };
    std::printf("%d blocks x %d rounds, %.1f bits per block\n", kBlocks, rounds, double(totalBits) / kBlocks);
    for (const Kernel& k : kernels) {
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r) {
            // Each round rewinds the ring to bit 0 with all the written bits available, so every
            // kernel decodes the identical stream.
            bitstreamRing.readPosition = 0;
            bitstreamRing.bitsAvailable = totalBits;
            for (int b = 0; b < kBlocks; ++b) {
                // The kernels write into blockCoefficients[0]; clearing it before each block keeps
                // one block's results from carrying into the next.
                std::memset(blockCoefficients[0], 0, sizeof blockCoefficients[0]);
                currentBlock = blockCoefficients[0];
                k.kernel(scanOrders[0], 1024);
            }
        }
        // Called before the clock is read, so its cost falls inside each kernel's timing, once per
        // kernel.
        clearPackedState();
        std::printf("%-24s %8.1f ns per block\n", k.name,
                    nanosecondsPerBlock(std::chrono::steady_clock::now() - start, long(rounds) * kBlocks));
    }

    struct Delivery {
        const char* name;
        void (*deliver)(uint8_t*, int);
    } deliveries[] = {
        {"idctPutSse2", idctPutSse2},
        {"idctPut", idctPut},
        {"idctPut reference", idctPutReference},
        {"idctAddFrameDctSse2", idctAddFrameDctSse2},
        {"idctAddFrameDct", idctAddFrameDct},
        {"idctAddFrameDct reference", idctAddFrameDctReference},
    };
    std::vector<int32_t> source(64 * kBlocks);
    std::mt19937 rng(9);
    // Multiplying by 2048 spans -4194304 (-2048 × 2048) to 4192256 (2047 × 2048).
    for (auto& v : source) v = (int(rng() % 4096) - 2048) * 2048;  // row values of -2048..2047
    static uint8_t picture[64 * 64];
    // Set once, before any delivery runs, and left unchanged through all of them.
    currentPredictionBlock = {predictionBuffer.lumaLeft[0], 8};
    for (const Delivery& d : deliveries) {
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r)
            for (int b = 0; b < kBlocks; ++b) {
                // Copied fresh before each call, so every call starts from the same input whatever
                // the previous one left in blockCoefficients[0].
                std::memcpy(blockCoefficients[0], &source[64 * b], sizeof blockCoefficients[0]);
                currentBlock = blockCoefficients[0];
                // With a stride of 64, blocks land side by side across the picture's first eight
                // rows: b = 9 writes at column 8, and b = 8 wraps back to column 0.
                d.deliver(picture + (b & 7) * 8, 64);
            }
        clearPackedState();
        std::printf("%-24s %8.1f ns per block\n", d.name,
                    nanosecondsPerBlock(std::chrono::steady_clock::now() - start, long(rounds) * kBlocks));
    }
    return 0;
}
