// Decoupling: coordinates per band, phase flags, dither in coupled bins and
// saturation instead of wrap-around.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/ac3/ac3_coupling.h"
#include "audio/ac3/ac3_dither.h"
#include "audio/ac3/ac3_state.h"

namespace ac3 {
namespace {

// One 2/0 coupled block in static storage, cleared by each Fixture, so all fixtures share it;
// coupling spans bins 37 ... 96 in five subbands of 12 bins, each with bap 3.
struct Fixture {
    Ac3Bsi bsi{};
    Ac3AudioBlock* blk;
    int16_t row[256];
    Fixture() {
        static Ac3AudioBlock storage;
        std::memset(&storage, 0, sizeof storage);
        blk = &storage;
        bsi.acmod = 2;
        bsi.nfchans = 2;
        blk->cplinu = 1;
        blk->cplbegf = 0;
        blk->cplendf = 2;
        blk->cplstrtmant = 37;
        // 73 + 24 = 97 = 37 + 5 × 12, one past the last coupled bin.
        blk->cplendmant = 73 + 24;
        blk->ncplsubnd = 5;
        for (int bin = 0; bin < 256; ++bin) {
            blk->cplmant[bin] = 16384;  // 0.5
            blk->bap[kCouplingRow][bin] = 3;
        }
        std::memset(row, 0, sizeof row);
    }
};

// The coordinate is (mant + 16) / 32 for exponents below 15 and mant / 16 at 15, times 8 × 2^-(exp
// + 3 × master): exp 3 with master 1 gives 2^-6.
TEST(Ac3Coupling, CoordinateFromExponentMantissaAndMaster) {
    struct Case {
        int exp, mant, master;
        double value;
    } const cases[] = {
        {0, 0, 0, 16.0 / 32 * 8},  // (0 + 16) / 32
        {0, 15, 0, 31.0 / 32 * 8},
        {15, 15, 0, 15.0 / 16 * std::ldexp(8.0, -15)},  // exponent 15: m / 16
        {3, 4, 1, 20.0 / 32 * std::ldexp(8.0, -6)},
        {15, 8, 3, 8.0 / 16 * std::ldexp(8.0, -24)},
    };
    Fixture f;
    for (const Case& c : cases) {
        f.blk->cplcoexp[0][0] = static_cast<uint16_t>(c.exp);
        f.blk->cplcomant[0][0] = static_cast<uint16_t>(c.mant);
        f.blk->mstrcplco[0] = static_cast<uint16_t>(c.master);
        EXPECT_DOUBLE_EQ(couplingCoordinate(&f.bsi, f.blk, 0, 0), c.value) << c.exp << " " << c.mant << " " << c.master;
    }
}

TEST(Ac3Coupling, EachBandUsesOneCoordinateAndPhaseFlagsNegateOnlyTheRightChannel) {
    Fixture f;
    const uint16_t strc[5] = {0, 1, 0, 0, 1};  // bands {0,1}, {2}, {3,4}
    std::memcpy(f.blk->cplbndstrc, strc, sizeof strc);
    f.blk->ncplbnd = 3;
    f.blk->phsflginu = 1;
    f.blk->phsflg[1] = 1;
    for (int ch = 0; ch < 2; ++ch)
        for (int b = 0; b < 3; ++b) f.blk->cplcoexp[ch][b] = static_cast<uint16_t>(b + 1);
    for (int bin = 0; bin < 256; ++bin) f.blk->cplmant[bin] = 4096;
    for (int ch = 0; ch < 2; ++ch) {
        std::memset(f.row, 0, sizeof f.row);
        decoupleChannel(f.row, &f.bsi, f.blk, ch);
        for (int bin = 37; bin < 97; ++bin) {
            // The subband of the bin, mapped to its band through the structure above.
            const int sub = (bin - 37) / 12;
            const int band = sub < 2 ? 0 : sub == 2 ? 1 : 2;
            int expect = 8192 >> band;  // 4096 x coordinate 8 * 1/2 * 2^-(band+1)
            if (ch == 1 && band == 1) expect = -expect;
            EXPECT_EQ(f.row[bin], expect) << "ch " << ch << " bin " << bin;
        }
        // Bins just outside the coupling range stay untouched.
        EXPECT_EQ(f.row[36], 0);
        EXPECT_EQ(f.row[97], 0);
    }
    f.bsi.acmod = 6;  // phase flags belong to 2/0 only
    decoupleChannel(f.row, &f.bsi, f.blk, 1);
    // Outside 2/0 the phase flag is ignored, so band 1 stays positive.
    EXPECT_GT(f.row[37 + 24], 0);
}

TEST(Ac3Coupling, CoupledBinsWithBapZeroDitherOnlyForDitheringChannels) {
    Fixture f;  // coordinate 4 in every band
    for (int bin = 37; bin < 97; ++bin) {
        // Every odd bin has bap 0.
        f.blk->bap[kCouplingRow][bin] = bin % 2 ? 0 : 3;
        f.blk->exponent[kCouplingRow][bin] = 2;  // x4 then /4: values pass unchanged
    }
    f.blk->dithflag[0] = 1;
    f.blk->dithflag[1] = 0;
    // Reseeding before each call, and before the expected values are drawn, makes each pass draw
    // the same sequence.
    seedDither(0);
    decoupleChannel(f.row, &f.bsi, f.blk, 1);
    // Channel 1 has dithflag 0, so its bap-0 bins keep the mantissa as it is.
    for (int bin = 37; bin < 97; ++bin) EXPECT_EQ(f.row[bin], 16384) << bin;  // the raw mantissa, dither-free
    seedDither(0);
    decoupleChannel(f.row, &f.bsi, f.blk, 0);
    seedDither(0);
    // One draw per bap-0 bin, in bin order.
    for (int bin = 37; bin < 97; ++bin) EXPECT_EQ(f.row[bin], bin % 2 ? ditherValue() : 16384) << bin;
}

// Every level's band kernel against the plain one: coordinates of every
// exponent, mantissa and master (either sign), mantissas across the 16-bit
// range with both extremes, exponents 0 ... 31, bands of 12 and 24 bins and
// odd lengths; the bins, the reach and nothing written past the band.
TEST(Ac3Coupling, BandKernelsMatchThePlainOne) {
    Fixture f;
    uint32_t seed = 7;
    // A linear congruential step; its top 24 bits are returned.
    auto next = [&seed] { return (seed = seed * 69069u + 1u) >> 8; };
    int16_t v[256], exponent[256];
    for (int k = 0; k < 256; ++k) {
        // Both 16-bit extremes recur at fixed bins.
        v[k] = static_cast<int16_t>(k % 17 == 0   ? -32768
                                    : k % 19 == 0 ? 32767
                                                  : static_cast<int>(next() % 65536) - 32768);
        exponent[k] = static_cast<int16_t>(k % 11 == 0 ? 0 : next() % 32);
    }
    for (int master = 0; master < 4; ++master)
        for (int exp = 0; exp < 16; ++exp)
            for (int mant = 0; mant < 16; ++mant)
                for (int sign = 0; sign < 2; ++sign) {
                    f.blk->cplcoexp[0][0] = static_cast<uint16_t>(exp);
                    f.blk->cplcomant[0][0] = static_cast<uint16_t>(mant);
                    f.blk->mstrcplco[0] = static_cast<uint16_t>(master);
                    // The sign flips the coordinate, so negative coordinates are covered too.
                    const double cplco = (sign ? -1 : 1) * couplingCoordinate(&f.bsi, f.blk, 0, 0);
                    // Band sizes 12 and 24, plus the odd lengths 3 and 13.
                    for (int n : {12, 24, 3, 13}) {
                        // A random start that keeps the band inside the 256-entry arrays.
                        const int at = static_cast<int>(next() % (256 - n));
                        int16_t expect[257], got[257];
                        const int expectPeak = decoupleBandPlain(v + at, exponent + at, cplco, expect, n);
                        for (int level = 0; level < 4; ++level) {
                            // The 0x55 fill marks the entry after the band; any write there
                            // changes got[n].
                            std::memset(got, 0x55, sizeof got);
                            // Each level's kernel returns a peak, which must equal the plain
                            // kernel's.
                            const int peak = decoupleBandForLevel(level)(v + at, exponent + at, cplco, got, n);
                            ASSERT_EQ(0, std::memcmp(expect, got, n * sizeof(int16_t)))
                                << "level " << level << " exp " << exp << " mant " << mant << " master " << master
                                << " n " << n;
                            ASSERT_EQ(peak, expectPeak) << "level " << level;
                            ASSERT_EQ(got[n], 0x5555) << "wrote past the band";
                        }
                    }
                }
}

TEST(Ac3Coupling, LargeProductsSaturateAndRaiseTheClass) {
    Fixture f;
    // The coordinate is 7.75, so 30000 × 7.75 = 232500.
    f.blk->cplcomant[0][0] = 15;  // coordinate 31/32 * 8
    for (int bin = 37; bin < 97; ++bin) f.blk->cplmant[bin] = bin % 2 ? -30000 : 30000;
    f.blk->exponent[kCouplingRow][40] = 4;  // 232500 >> 4 still beyond 16 bits
    f.blk->exponent[kCouplingRow][41] = 4;
    f.blk->exponent[kCouplingRow][43] = 6;  // -232500 >> 6 = -3633: fits
    decoupleChannel(f.row, &f.bsi, f.blk, 0);
    // The fixture leaves exponent 0 here, so -232500 is clipped.
    EXPECT_EQ(f.row[37], -32768);  // -232500: clipped, not wrapped to positive
    EXPECT_EQ(f.row[38], 32767);
    EXPECT_EQ(f.row[39], -32768);
    // Bin 40 is even: 232500 >> 4 = 14531.
    EXPECT_EQ(f.row[40], 14531);
    // Bin 41 is odd: -232500 >> 4 floors to -14532.
    EXPECT_EQ(f.row[41], -14532);
    EXPECT_EQ(f.row[43], -3633);
    // The saturation shows up in headroomClass[0].
    EXPECT_EQ(f.blk->headroomClass[0], 1);
}

}  // namespace
}  // namespace ac3
