// The fixed-point transforms against A/52's equations in double precision:
// scale, overlap across blocks, class changes and transform-length changes.
// Tolerances come from measurement (noted at each) with a small margin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "audio/ac3/ac3_imdct.h"
#include "audio/ac3/ac3_state.h"
#include "audio/ac3/tests/ac3_imdct_float_model.h"

namespace ac3 {
namespace {

using testing::floatImdct256;
using testing::floatImdct512;

// Fixed-point output per unit of A/52's x[n]: a quarter of pcm = 2 * x in
// Q15 (an eighth for class 1).
constexpr double kFullScale = 16384.0;
constexpr double kClass1Scale = 8192.0;

enum Kind { kLong0, kLong1, kLong2, kShort };

struct Block {
    Kind kind;
    std::vector<int16_t> x;
};

void runBlock(const Block& b, int16_t* out, int16_t* dl) {
    switch (b.kind) {
        case kLong0: imdct512Reference(0, b.x.data(), out, dl); break;
        case kLong1: imdct512Reference(1, b.x.data(), out, dl); break;
        case kLong2: imdct512Reference(2, b.x.data(), out, dl); break;
        case kShort: imdct256(b.x.data(), out, dl); break;
    }
}

std::vector<double> model(const Block& b) {
    auto x = b.kind == kShort ? floatImdct256(b.x.data()) : floatImdct512(b.x.data());
    double s = b.kind == kLong1 ? kClass1Scale : kFullScale;
    for (double& v : x) v *= s;
    return x;
}

struct Error {
    double worst;  // largest distance of a sample from the model
    double rms;
};

// Runs the blocks through one overlap row and measures the output against
// the model (the tail of each block at its own scale added to the next
// block's first half).
Error measure(const std::vector<Block>& blocks) {
    int16_t dl[256] = {};
    std::vector<double> tail(256, 0.0);
    Error e{0, 0};
    for (const Block& b : blocks) {
        int16_t out[512];
        runBlock(b, out, dl);
        auto m = model(b);
        for (int n = 0; n < 256; ++n) {
            double d = out[n] - (m[n] + tail[n]);
            e.worst = std::max(e.worst, std::fabs(d));
            e.rms += d * d;
        }
        for (int n = 0; n < 256; ++n) tail[n] = m[256 + n];
    }
    e.rms = std::sqrt(e.rms / (256.0 * blocks.size()));
    return e;
}

Block impulse(Kind kind, int bin, int16_t value) {
    Block b{kind, std::vector<int16_t>(256, 0)};
    b.x[bin] = value;
    return b;
}

Block zeros(Kind kind) { return Block{kind, std::vector<int16_t>(256, 0)}; }

Block noise(Kind kind, int limit, unsigned seed, int bandwidth = 256) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> v(-limit, limit);
    Block b{kind, std::vector<int16_t>(256, 0)};
    // A spectrum falling off towards high bins, as real blocks do, keeps
    // the unscaled stages inside 16 bits.
    for (int k = 0; k < bandwidth; ++k) b.x[k] = static_cast<int16_t>(v(rng) / (1 + k / 8));
    return b;
}

class ImdctTransform : public ::testing::Test {
protected:
    void SetUp() override { initFixedTwiddles(); }
};

TEST_F(ImdctTransform, IsolatedCoefficientGivesTheStandardsOutputAtItsScale) {
    struct C {
        Kind kind;
        int16_t value;
        double tolerance;  // measured worst over all 256 bins: 11.2 / 5.6 / 10.8 / 9.5 LSB
    };
    const C cases[] = {{kLong2, 12000, 13}, {kLong0, 6000, 7}, {kLong1, 20000, 13}, {kShort, 12000, 12}};
    for (const C& c : cases) {
        for (int bin : {0, 3, 77, 128, 200, 255}) {
            SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " bin " << bin);
            // The impulse, then a silent block that releases its tail.
            EXPECT_LE(measure({impulse(c.kind, bin, c.value), zeros(c.kind)}).worst, c.tolerance);
        }
    }
}

TEST_F(ImdctTransform, ZeroCoefficientsReleaseTheDelayAndClearIt) {
    for (Kind kind : {kLong0, kLong1, kLong2, kShort}) {
        SCOPED_TRACE(kind);
        int16_t dl[256], before[256];
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> v(-32768, 32767);
        for (int n = 0; n < 256; ++n) dl[n] = before[n] = static_cast<int16_t>(v(rng));
        int16_t out[512];
        runBlock(zeros(kind), out, dl);
        EXPECT_EQ(0, std::memcmp(out, before, sizeof before));
        for (int n = 0; n < 256; ++n) ASSERT_EQ(0, dl[n]) << n;
    }
}

TEST_F(ImdctTransform, OverlapAcrossClassAndLengthChanges) {
    // Each sequence overlaps tails of one scale or length with blocks of
    // another through the same row; a tail taken at the wrong scale or
    // from the wrong half would be off by thousands. The floor of every
    // high-half multiply leaves a noise floor of about 8 LSB rms (measured
    // 8.9 ... 12.2 here).
    const std::vector<std::vector<Block>> sequences = {
        {noise(kLong2, 6000, 1), noise(kLong1, 12000, 2), noise(kLong2, 6000, 3)},
        {noise(kLong1, 12000, 4), noise(kLong0, 2000, 5), noise(kLong1, 12000, 6)},
        {noise(kLong2, 6000, 7), noise(kShort, 6000, 8), noise(kLong2, 6000, 9)},
        {noise(kShort, 6000, 10), noise(kShort, 6000, 11), noise(kLong0, 2000, 12)},
        {noise(kLong0, 2000, 13), noise(kShort, 6000, 14), noise(kLong1, 12000, 15), zeros(kLong2)},
    };
    for (size_t i = 0; i < sequences.size(); ++i) {
        SCOPED_TRACE(i);
        double e = measure(sequences[i]).rms;
        EXPECT_LE(e, 16);
    }
}

TEST_F(ImdctTransform, Class0KeepsTheScaleWithFinerRounding) {
    double sum0 = 0, sum2 = 0;
    for (unsigned seed = 20; seed < 30; ++seed) {
        Block b0 = noise(kLong0, 2000, seed, 120);
        Block b2{kLong2, b0.x};
        for (const Block* b : {&b0, &b2}) {
            int16_t dl[256] = {}, out[512];
            runBlock(*b, out, dl);
            auto m = model(*b);
            double e = 0;
            for (int n = 0; n < 256; ++n) e += (out[n] - m[n]) * (out[n] - m[n]);
            (b == &b0 ? sum0 : sum2) += e;
        }
    }
    // Same scale: the model with one scale fits both. Finer: the error
    // energy of class 0 is well below that of class 2 (measured ratio 0.26).
    EXPECT_LT(sum0, 0.6 * sum2);
}

TEST_F(ImdctTransform, OverflowingClass0BlockClipsInsteadOfFlippingSign) {
    // Coefficients of +-8192 with the signs of sample n0's basis function
    // add up far beyond 16 bits at n0: wrapping would scatter the sign.
    const int n0 = 200;
    std::vector<double> basis(256);
    for (int k = 0; k < 256; ++k) {
        Block b = impulse(kLong0, k, 8192);
        basis[k] = floatImdct512(b.x.data())[n0];
    }
    Block b{kLong0, std::vector<int16_t>(256, 0)};
    for (int k = 0; k < 256; ++k) b.x[k] = static_cast<int16_t>(basis[k] >= 0 ? 8192 : -8192);
    ASSERT_GT(model(b)[n0], 4 * 32767.0);
    int16_t dl[256] = {}, out[512];
    runBlock(b, out, dl);
    // Measured 8155 (wrapping sums give -6621).
    EXPECT_GT(out[n0], 4000);
    const ImdctKernels& k = imdctKernelsForLevel(0);
    int16_t dl2[256] = {}, out2[512];
    k.long512[0](b.x.data(), out2, dl2);
    EXPECT_EQ(0, std::memcmp(out, out2, sizeof out));
}

}  // namespace
}  // namespace ac3
