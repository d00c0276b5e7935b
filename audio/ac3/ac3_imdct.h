// The fixed-point inverse transform: tables, the 512-point kernels (one per
// headroom class, a SIMD build beside a plain-integer reference of the same
// arithmetic), the 256-point pair and the per-channel overlap rows.
//
// All arithmetic is 16-bit with the sums saturating: where a wrapping sum
// would flip a sample's sign (a loud click) it clips instead. Results that
// stay in range are those of plain wrapping arithmetic.
#pragma once

#include <array>
#include <cstdint>

namespace ac3 {

// Tables built by initFixedTwiddles, Q15.
struct ImdctTables {
    int16_t tcos1[128], tsin1[128];  // pre/post twiddle, 512-point
    int16_t tcos2[64], tsin2[64];    // pre/post twiddle, 256-point
    // Stage twiddles W_m (m = 0 .. 6, 2^m entries each) packed one stage
    // after the other: stage m starts at (1 << m) - 1.
    int16_t stageRe[127], stageIm[127];
};
extern ImdctTables imdctTables;

// The transform window (first half of the 512-point window, Q15).
extern const int16_t kImdctWindow[256];
// Bit reversal of 7 and 6 bits.
template <int Bits>
constexpr std::array<uint8_t, (1 << Bits)> makeBitReverse() {
    std::array<uint8_t, (1 << Bits)> t{};
    for (unsigned v = 0; v < (1u << Bits); ++v) {
        unsigned r = 0;
        for (int i = 0; i < Bits; ++i) r |= ((v >> i) & 1u) << (Bits - 1 - i);
        t[v] = static_cast<uint8_t>(r);
    }
    return t;
}
inline constexpr auto kBitReverse7 = makeBitReverse<7>();
inline constexpr auto kBitReverse6 = makeBitReverse<6>();

// Overlap row per channel: the windowed second half of its previous block.
// Rows 0 .. 4 are used.
extern int16_t delay[6][256];

// Internal linkage: the kernel files that use them are built with other
// instruction-set flags than the plain ones.
namespace {
inline const int16_t* stageTwiddleRe(int m) { return imdctTables.stageRe + (1 << m) - 1; }
inline const int16_t* stageTwiddleIm(int m) { return imdctTables.stageIm + (1 << m) - 1; }
}  // namespace

// 512-point transform, window and overlap-add of one channel.
using Imdct512Fn = void (*)(const int16_t* coefficients, int16_t* out, int16_t* delay);

// The plain-integer definition; headroomClass 0, 1 or 2.
void imdct512Reference(int headroomClass, const int16_t* coefficients, int16_t* out, int16_t* delay);

// MMX builds, bit for bit the reference of the same class.
void imdct512MmxClass0(const int16_t* coefficients, int16_t* out, int16_t* delay);
void imdct512MmxClass1(const int16_t* coefficients, int16_t* out, int16_t* delay);
void imdct512MmxClass2(const int16_t* coefficients, int16_t* out, int16_t* delay);
// Derives the kernels' lane-ordered tables from imdctTables.
void prepareImdctMmxTables();

// SSE2 builds (eight lanes), bit for bit the same.
void imdct512Sse2Class0(const int16_t* coefficients, int16_t* out, int16_t* delay);
void imdct512Sse2Class1(const int16_t* coefficients, int16_t* out, int16_t* delay);
void imdct512Sse2Class2(const int16_t* coefficients, int16_t* out, int16_t* delay);
void prepareImdctSse2Tables();

// The 256-point transform pair, window and overlap-add (plain 32-bit code).
void imdct256(const int16_t* coefficients, int16_t* out, int16_t* delay);

// Kernels of one processor level, indexed by headroom class.
struct ImdctKernels {
    Imdct512Fn long512[3];
};
// The kernels of CpuLevel 0 .. 3 (0 MMX, 1 3DNow!, 2 MMX extensions, 3 SSE2).
const ImdctKernels& imdctKernelsForLevel(int cpuLevel);
// The kernels runImdct uses; set by initFixedTwiddles.
extern const ImdctKernels* activeImdctKernels;

// CpuLevel of this processor (0 .. 3), or the level forced for tests.
int synthesisCpuLevel();
// Makes synthesisCpuLevel report this level (0 .. 3); -1 returns to the
// real processor. Takes effect at the next initFixedTwiddles.
void forceSynthesisCpuLevelForTesting(int level);

}  // namespace ac3
