// 2/0 rematrixing: which bins each flag covers, with and without coupling.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/ac3/ac3_rematrix.h"
#include "audio/ac3/ac3_state.h"

namespace ac3 {
namespace {

// Left 300 and right 100 become their sum 400 and difference 200 wherever a band is applied, so
// any bin still at 300 and 100 lay outside every band.
TEST(Ac3Rematrix, BandsAndTheirEndWhereCouplingStarts) {
    // With coupling the last band stops where coupling starts, at bin 37 + 12 * cplbegf (cplbegf 3
    // gives 73); without coupling the bands run to bin 253.
    struct Case {
        int cplinu, cplbegf;
        int firstBin, endBin;  // all four flags set: the bins touched
    } const cases[] = {
        {0, 0, 13, 253}, {1, 0, 13, 37}, {1, 1, 13, 49}, {1, 2, 13, 61}, {1, 3, 13, 73}, {1, 9, 13, 145},
    };
    static int16_t rows[6][256];
    static Ac3AudioBlock blk;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "cplinu " << c.cplinu << " cplbegf " << c.cplbegf);
        std::memset(&blk, 0, sizeof blk);
        blk.cplinu = static_cast<uint16_t>(c.cplinu);
        blk.cplbegf = static_cast<uint16_t>(c.cplbegf);
        for (auto& f : blk.rematflg) f = 1;
        for (int bin = 0; bin < 256; ++bin) {
            rows[0][bin] = 300;
            rows[1][bin] = 100;
        }
        rematrix(&blk, rows);
        for (int bin = 0; bin < 256; ++bin) {
            const bool in = bin >= c.firstBin && bin < c.endBin;
            EXPECT_EQ(rows[0][bin], in ? 400 : 300) << bin;
            EXPECT_EQ(rows[1][bin], in ? 200 : 100) << bin;
        }
    }
}

// Odd bins: 30000 + 10000 = 40000 saturates to 32767 and the difference is 20000; even bins swap
// the two, giving 20000 and a saturated 32767. Only band 1 is flagged.
TEST(Ac3Rematrix, OnlyFlaggedBandsAndSumsSaturate) {
    static int16_t rows[6][256];
    static Ac3AudioBlock blk;
    std::memset(&blk, 0, sizeof blk);
    blk.rematflg[1] = 1;  // bins 25 ... 36
    for (int bin = 0; bin < 256; ++bin) {
        rows[0][bin] = 30000;
        rows[1][bin] = bin % 2 ? 10000 : -10000;
    }
    rematrix(&blk, rows);
    for (int bin = 0; bin < 256; ++bin) {
        const bool in = bin >= 25 && bin <= 36;
        EXPECT_EQ(rows[0][bin], !in ? 30000 : bin % 2 ? 32767 : 20000) << bin;
        EXPECT_EQ(rows[1][bin], !in ? rows[1][bin] : bin % 2 ? 20000 : 32767) << bin;
    }
}

}  // namespace
}  // namespace ac3
