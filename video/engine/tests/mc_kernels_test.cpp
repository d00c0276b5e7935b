// The prediction kernels against their plain-integer statement, at every CPU
// level, on random data; and the telling values of the byte average, which
// both kernel families must form alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "video/engine/mc_kernels.h"

namespace mpeg2 {
namespace {

// The kernels leave the packed registers in use; clear them before gtest
// touches floating point.
void clearPackedState() { asm volatile("emms"); }

constexpr bool byteAverageAt(int cpuLevel) { return cpuLevel >= 2; }

// Runs one table entry against the reference on the same inputs. The source
// is a heap block exactly as large as the rectangle the kernel may read, so
// the sanitizer build catches any read past it.
void checkEntry(int width, int index, int rows, int destinationPitch, int sourcePitch, std::mt19937& rng,
                int cpuLevel) {
    const bool vertical = (index & 1) != 0;
    const bool horizontal = (index & 2) != 0;
    const int rowsRead = rows + (vertical ? 1 : 0);
    const int columnsRead = width + (horizontal ? 1 : 0);
    std::vector<uint8_t> source((rowsRead - 1) * sourcePitch + columnsRead);
    for (auto& b : source) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> kernelOut(384), referenceOut(384);
    for (auto& b : kernelOut) b = static_cast<uint8_t>(rng());
    referenceOut = kernelOut;

    mcKernelArgs = {source.data(), kernelOut.data(), rows, destinationPitch, sourcePitch};
    (width == 16 ? mcKernels16 : mcKernels8)[index]();
    clearPackedState();
    mcKernelArgs = {source.data(), referenceOut.data(), rows, destinationPitch, sourcePitch};
    mcReferenceKernel(width, index & 3, index >= 4);

    ASSERT_EQ(0, std::memcmp(kernelOut.data(), referenceOut.data(), 384))
        << "width " << width << " entry " << index << " rows " << rows << " destination pitch " << destinationPitch
        << " source pitch " << sourcePitch << " cpuLevel " << cpuLevel;
}

TEST(McKernels, EveryEntryMatchesTheReferenceAtEveryCpuLevel) {
    std::mt19937 rng(1234);
    for (int cpuLevel = 0; cpuLevel <= 3; ++cpuLevel) {
        fillMotionKernelTables(cpuLevel);
        for (int index = 0; index < 8; ++index) {
            for (int destinationPitch : {8, 16}) {
                for (int sourcePitch : {24, 720, 1440}) {
                    for (int trial = 0; trial < 20; ++trial) {
                        // Rows a pitch of 16 can hold: 16 rows at pitch 8, 8 at pitch 16.
                        for (int rows : {4, 8, 16}) {
                            if (rows * destinationPitch > 128) continue;
                            if (rows >= 8) checkEntry(16, index, rows, destinationPitch, sourcePitch, rng, cpuLevel);
                            if (rows <= 8) checkEntry(8, index, rows, destinationPitch, sourcePitch, rng, cpuLevel);
                        }
                    }
                }
            }
        }
    }
}

TEST(McKernels, FamiliesAreChosenByCpuLevel) {
    for (int cpuLevel = 0; cpuLevel <= 3; ++cpuLevel) {
        fillMotionKernelTables(cpuLevel);
        EXPECT_EQ(mcPut8[0], &mcPut8Full);
        EXPECT_EQ(mcAvg16[3], cpuLevel == 3             ? &mcAvg16HVSse2
                              : byteAverageAt(cpuLevel) ? &mcAvg16HVMmxExt
                                                        : &mcAvg16HVMmx);
        EXPECT_EQ(mcPut16[0], cpuLevel == 3 ? &mcPut16FullSse2 : &mcPut16Full);
        EXPECT_EQ(mcPut8[2], byteAverageAt(cpuLevel) ? &mcPut8HMmxExt : &mcPut8HMmx);
        EXPECT_EQ(mcAvg8[0], byteAverageAt(cpuLevel) ? &mcAvg8FullMmxExt : &mcAvg8FullMmx);
    }
}

// Runs one 8-wide entry on four rows whose samples repeat the pattern
// a b / c d, and returns the first predicted sample.
uint8_t firstSample(int cpuLevel, int index, uint8_t a, uint8_t b, uint8_t c, uint8_t d, bool average = false,
                    uint8_t destination = 0) {
    fillMotionKernelTables(cpuLevel);
    uint8_t source[5][16];
    for (int r = 0; r < 5; ++r) {
        for (int i = 0; i < 16; i += 2) {
            source[r][i] = (r & 1) ? c : a;
            source[r][i + 1] = (r & 1) ? d : b;
        }
    }
    uint8_t out[384];
    std::memset(out, destination, sizeof out);
    mcKernelArgs = {source[0], out, 4, 8, 16};
    mcKernels8[index + (average ? 4 : 0)]();
    clearPackedState();
    return out[0];
}

TEST(McKernels, TellingAverages) {
    // Every level gives the rounded average (a + b + 1) >> 1, the plain-MMX
    // family without a byte-average instruction: two even bytes (where
    // (a >> 1) + (b >> 1) + 1 would be one too high), bytes whose halves
    // would carry into the next byte, the ends of the range.
    struct Case {
        const char* what;
        int index;
        uint8_t a, b, c, d;
        uint8_t expected;
    } const cases[] = {
        {"horizontal half of 2 and 4", 2, 2, 4, 0, 0, 3},
        {"horizontal half of 3 and 4", 2, 3, 4, 0, 0, 4},
        {"horizontal half of 254 and 254", 2, 254, 254, 0, 0, 254},
        {"horizontal half of 255 and 255", 2, 255, 255, 0, 0, 255},
        {"horizontal half of 0 and 255", 2, 0, 255, 0, 0, 128},
        {"horizontal half of 1 and 254", 2, 1, 254, 0, 0, 128},
        {"horizontal half of 128 and 127", 2, 128, 127, 0, 0, 128},
        {"horizontal half of 0 and 0", 2, 0, 0, 0, 0, 0},
        {"vertical half of 2 and 4", 1, 2, 0, 4, 0, 3},
        {"vertical half of 255 and 1", 1, 255, 0, 1, 0, 128},
        // Both halves round once, (a + b + c + d + 2) >> 2: a cascade of two
        // rounded averages would give one more in the first four cases
        // (the correction never carries out of a byte: the last cases).
        {"both halves of 0 0 / 0 1", 3, 0, 0, 0, 1, 0},
        {"both halves of 1 0 / 0 0", 3, 1, 0, 0, 0, 0},
        {"both halves of 0 1 / 2 2", 3, 0, 1, 2, 2, 1},
        {"both halves of 255 254 / 254 254", 3, 255, 254, 254, 254, 254},
        {"both halves of 0 1 / 0 1", 3, 0, 1, 0, 1, 1},
        {"both halves of 0 0 / 0 0", 3, 0, 0, 0, 0, 0},
        {"both halves of 2 4 / 6 8", 3, 2, 4, 6, 8, 5},
        {"both halves of 255 255 / 255 254", 3, 255, 255, 255, 254, 255},
        {"both halves of 0 255 / 255 0", 3, 0, 255, 255, 0, 128},
        {"full sample", 0, 77, 0, 0, 0, 77},
    };
    for (const Case& c : cases) {
        for (int cpuLevel = 0; cpuLevel <= 3; ++cpuLevel)
            EXPECT_EQ(c.expected, firstSample(cpuLevel, c.index, c.a, c.b, c.c, c.d))
                << c.what << " cpuLevel " << cpuLevel;
    }
    // Averaging into the destination: full sample 10 with 20 at the
    // destination, and two even bytes through both halves and the destination.
    for (int cpuLevel = 0; cpuLevel <= 3; ++cpuLevel) {
        EXPECT_EQ(15, firstSample(cpuLevel, 0, 10, 10, 10, 10, true, 20)) << cpuLevel;
        EXPECT_EQ(4, firstSample(cpuLevel, 3, 2, 2, 2, 2, true, 6)) << cpuLevel;
    }
}

TEST(McKernels, SixteenWideKernelsWriteTheRightHalf128BytesOn) {
    std::mt19937 rng(7);
    for (int cpuLevel : {0, 3}) {
        fillMotionKernelTables(cpuLevel);
        std::vector<uint8_t> source(17 * 40);
        for (auto& b : source) b = static_cast<uint8_t>(rng());
        uint8_t out[384];
        std::memset(out, 0xA5, sizeof out);
        mcKernelArgs = {source.data(), out, 8, 16, 40};
        mcPut16[0]();
        clearPackedState();
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(0, std::memcmp(out + 16 * r, &source[40 * r], 8));
            EXPECT_EQ(0, std::memcmp(out + 128 + 16 * r, &source[40 * r + 8], 8));
            // Every other row is left alone.
            EXPECT_EQ(0xA5, out[16 * r + 8]);
        }
        EXPECT_EQ(0xA5, out[256]);
    }
}

}  // namespace
}  // namespace mpeg2
