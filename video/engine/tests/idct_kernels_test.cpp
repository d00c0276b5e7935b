// Column inverse DCT: the MMX deliveries against the integer reference on
// random blocks, the rounding and clamping rules, and the destination rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "video/engine/frame_stores.h"
#include "video/engine/idct.h"
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {
namespace {

using Block = std::array<int32_t, 64>;
using Delivery = void (*)(uint8_t*, int);

// A destination plane with bytes around the 8 x 8 target, all preset.
struct Canvas {
    static constexpr int kPitch = 40;
    static constexpr int kRows = 12;
    static constexpr int kLeft = 16;  // target column
    static constexpr int kTop = 2;    // target row
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kPitch * kRows, 0xA5);
    uint8_t* target() { return bytes.data() + kTop * kPitch + kLeft; }
    uint8_t at(int j, int k) const { return bytes[(kTop + j) * kPitch + kLeft + k]; }
    bool untouchedOutside() const {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kPitch; ++c) {
                const bool inside = r >= kTop && r < kTop + 8 && c >= kLeft && c < kLeft + 8;
                if (!inside && bytes[r * kPitch + c] != 0xA5) return false;
            }
        return true;
    }
};

alignas(8) uint8_t prediction[16 * 8];

Canvas deliver(Delivery d, const Block& block) {
    Canvas canvas;
    std::memcpy(blockCoefficients[1], block.data(), sizeof(Block));
    currentBlock = blockCoefficients[1];
    currentPredictionBlock = {prediction, 8};
    d(canvas.target(), Canvas::kPitch);
    clearPackedState();
    return canvas;
}

Block randomBlock(std::mt19937& rng, int style) {
    Block b{};
    for (auto& v : b) {
        switch (style) {
            case 0: v = int32_t(rng()); break;                           // anything, saturation everywhere
            case 1: v = int32_t(rng() % (1u << 24)) - (1 << 23); break;  // realistic residuals
            case 2: v = rng() % 4 ? 0 : int32_t(rng() % (1u << 22)) - (1 << 21); break;
            default: v = rng() % 2 ? INT32_MAX : INT32_MIN; break;  // extremes
        }
    }
    return b;
}

struct Pair {
    const char* name;
    Delivery kernel;
    Delivery reference;
};
const Pair kPairs[] = {
    {"put", idctPut, idctPutReference},
    {"add frame", idctAddFrameDct, idctAddFrameDctReference},
    {"add field", idctAddFieldDct, idctAddFieldDctReference},
    {"put sse2", idctPutSse2, idctPutReference},
    {"add frame sse2", idctAddFrameDctSse2, idctAddFrameDctReference},
    {"add field sse2", idctAddFieldDctSse2, idctAddFieldDctReference},
};

TEST(IdctKernels, MatchTheReferenceOnRandomBlocks) {
    std::mt19937 rng(77);
    for (int n = 0; n < 20000; ++n) {
        for (auto& p : prediction) p = uint8_t(rng());
        const Block block = randomBlock(rng, n % 4);
        for (const Pair& pair : kPairs) {
            const Canvas expected = deliver(pair.reference, block);
            const Canvas actual = deliver(pair.kernel, block);
            ASSERT_EQ(expected.bytes, actual.bytes) << pair.name << " block " << n;
            ASSERT_TRUE(actual.untouchedOutside()) << pair.name;
            // The block layer counts on the consumed block being left clear.
            ASSERT_EQ(Block{}, std::to_array(blockCoefficients[1])) << pair.name << " block " << n;
        }
    }
}

// Rows 1 to 6 zero, or with sums too small to survive their rounding to 16
// bits, which the SSE2 pass takes a short way through (an intra block's DC
// with the mismatch bit in row 7): the bytes, and the block left clear, must
// be the same as the reference's; so must one value in those rows that
// just survives it.
TEST(IdctKernels, MatchTheReferenceWhenOnlyTheFirstAndLastRowsCount) {
    std::mt19937 rng(1180);
    for (int n = 0; n < 20000; ++n) {
        for (auto& p : prediction) p = uint8_t(rng());
        Block block{};
        const int style = n % 5;
        for (int k = 0; k < 8; ++k) {
            block[k] = style == 3 ? (rng() % 2 ? INT32_MAX : INT32_MIN) : int32_t(rng() % (1u << 24)) - (1 << 23);
            // Row 7 alone, as the mismatch toggle of F''[7][7] leaves it, or any.
            block[56 + k] = style == 0 ? 0 : style == 1 ? int32_t(rng() % 8192) - 4096 : int32_t(rng());
        }
        if (style == 2)
            for (int j = 8; j < 56; ++j) block[j] = int32_t(rng() % 2048) - 1024;  // each rounds to 0
        if (style == 4) block[8 + rng() % 48] = rng() % 2 ? 1024 : -1025;          // one sum that just counts
        for (const Pair& pair : kPairs) {
            const Canvas expected = deliver(pair.reference, block);
            const Canvas actual = deliver(pair.kernel, block);
            ASSERT_EQ(expected.bytes, actual.bytes) << pair.name << " block " << n;
            ASSERT_TRUE(actual.untouchedOutside()) << pair.name;
            ASSERT_EQ(Block{}, std::to_array(blockCoefficients[1])) << pair.name << " block " << n;
        }
    }
}

// The block a coefficient kernel leaves for an intra block with only its DC:
// dc times the table's 16384 in all of row 0.
Block dcOnly(int dc) {
    Block b{};
    for (int k = 0; k < 8; ++k) b[k] = dc * 16384;
    return b;
}

void expectAll(const Canvas& c, uint8_t value) {
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) ASSERT_EQ(c.at(j, k), value) << j << "," << k;
}

TEST(IdctKernels, FlatBlocks) {
    struct Case {
        int dc;
        uint8_t sample;
    } cases[] = {
        {1024, 128}, {0, 0},      {4, 1},  // halves round up
        {3, 0},      {-8, 0},              // negative results clamp to 0
        {2040, 255}, {4000, 255},          // past 255 clamps
    };
    for (const Case& c : cases) {
        for (Delivery d : {idctPut, idctPutSse2, idctPutReference}) expectAll(deliver(d, dcOnly(c.dc)), c.sample);
    }
}

TEST(IdctKernels, AddingAResidual) {
    for (int i = 0; i < 128; ++i) prediction[i] = uint8_t(i * 2);
    for (Delivery d : {idctAddFrameDct, idctAddFrameDctSse2, idctAddFrameDctReference, idctAddFieldDct,
                       idctAddFieldDctSse2, idctAddFieldDctReference}) {
        const bool field = d == idctAddFieldDct || d == idctAddFieldDctSse2 || d == idctAddFieldDctReference;
        const int pitch = field ? 16 : 8;
        // An all-zero residual reproduces the prediction.
        Canvas c = deliver(d, Block{});
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k) EXPECT_EQ(c.at(j, k), prediction[j * pitch + k]);
        // +100 takes the large samples past 255, -200 the small ones below 0.
        c = deliver(d, dcOnly(800));
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k) EXPECT_EQ(c.at(j, k), std::min(255, prediction[j * pitch + k] + 100));
        c = deliver(d, dcOnly(-1600));
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k) EXPECT_EQ(c.at(j, k), std::max(0, prediction[j * pitch + k] - 200));
        EXPECT_TRUE(c.untouchedOutside());
        // Residual halves round away from zero, so that a chain of predicted
        // pictures drifts neither up nor down: +1/2 gives +1, -1/2 gives -1.
        for (const int dc : {4, -4}) {
            c = deliver(d, dcOnly(dc));
            for (int j = 0; j < 8; ++j)
                for (int k = 0; k < 8; ++k) {
                    const int p = prediction[j * pitch + k];
                    EXPECT_EQ(c.at(j, k), std::clamp(p + (dc > 0 ? 1 : -1), 0, 255)) << dc;
                }
        }
    }
}

TEST(IdctKernels, SumsSaturate) {
    // x0 = x4 = 32767 after rounding: x0 + x4 saturates, so rows 0, 3, 4, 7
    // stay at the top (a wrapped sum would come out negative) and rows 1, 2,
    // 5, 6 are 0.
    Block saturating{};
    for (int k = 0; k < 8; ++k) saturating[k] = saturating[32 + k] = 1 << 30;
    const uint8_t saturated[8] = {255, 0, 0, 255, 255, 0, 0, 255};
    for (Delivery d : {idctPut, idctPutSse2, idctPutReference}) {
        const Canvas a = deliver(d, saturating);
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k) EXPECT_EQ(a.at(j, k), saturated[j]) << j;
    }
}

TEST(IdctKernels, SelectionFollowsTheCpuLevel) {
    for (int level = 0; level <= 3; ++level) {
        const IdctKernels k = idctKernelsForLevel(level);
        EXPECT_EQ(k.put, level == 3 ? idctPutSse2 : idctPut) << level;
        EXPECT_EQ(k.addFrameDct, level == 3 ? idctAddFrameDctSse2 : idctAddFrameDct) << level;
        EXPECT_EQ(k.addFieldDct, level == 3 ? idctAddFieldDctSse2 : idctAddFieldDct) << level;
    }
}

TEST(IdctKernels, FieldAddReadsEveryOtherPredictionRow) {
    for (int i = 0; i < 128; ++i) prediction[i] = uint8_t(i / 8 * 10);  // row r holds 10 r
    for (Delivery d : {idctAddFieldDct, idctAddFieldDctSse2, idctAddFieldDctReference}) {
        const Canvas c = deliver(d, Block{});
        for (int j = 0; j < 8; ++j) EXPECT_EQ(c.at(j, 3), 20 * j);
    }
}

}  // namespace
}  // namespace mpeg2
