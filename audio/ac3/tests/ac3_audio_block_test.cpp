// Audio-block side information: field counts that depend on coupling,
// bounds that raise the frame error, skip fields and reuse across frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ac3_frame_writer.h"
#include "audio/ac3/ac3_state.h"

namespace ac3 {
namespace {

using test::coupledBlock;
using test::describe;
using test::plainBlock;
using test::reuseBlock;
using test::runBlocks;
using test::writeFrame;

TEST(Ac3AudioBlock, RematrixFlagCountFollowsTheCouplingStart) {
    struct Case {
        int cplinu, begf, flags;
    } const cases[] = {{0, 0, 4}, {1, 0, 2}, {1, 1, 3}, {1, 2, 3}, {1, 3, 4}, {1, 7, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "cplinu " << c.cplinu << " cplbegf " << c.begf);
        Ac3AudioBlock k = c.cplinu ? coupledBlock(2, 10, 20, c.begf, 10) : plainBlock(2, 10, 20);
        k.rematstr = 1;
        for (auto& f : k.rematflg) f = 1;
        Ac3AudioBlock later = reuseBlock();
        later.rematstr = 1;  // flags all 0 now
        // One extra flag read or one missing would shift every later field.
        const int done = runBlocks(writeFrame(describe(2, 0, k, later)), [&](int b) {
            int set = 0;
            for (int i = 0; i < 4; ++i) set += audioBlock.rematflg[i];
            // Only block 0 carries set flags; the later blocks resend the flags as zeros.
            EXPECT_EQ(set, b == 0 ? c.flags : 0);
            // A coupled channel ends where coupling starts; e.g. begf 2 gives 37 + 24 = 61.
            EXPECT_EQ(audioBlock.endmant[1], c.cplinu ? 37 + 12 * c.begf : 253);
        });
        // 6 means every block parsed without raising the frame error.
        EXPECT_EQ(done, 6);
    }
}

TEST(Ac3AudioBlock, ACoupledChannelReadsNoBandwidthCode) {
    Ac3AudioBlock k = coupledBlock(2, 10, 20, 2, 8);
    k.chincpl[1] = 0;   // channel 1 stays on its own
    k.chbwcod[0] = 45;  // not sent: channel 0 is coupled
    k.chbwcod[1] = 33;
    test::FrameDescription d = describe(2, 0, k, reuseBlock());
    ASSERT_EQ(runBlocks(writeFrame(d),
                        [&](int) {
                            // Channel 0 is coupled, so its end is the coupling start bin 61, not
                            // its bandwidth code.
                            EXPECT_EQ(audioBlock.endmant[0], 37 + 12 * 2);
                            EXPECT_EQ(audioBlock.chbwcod[0], 0);  // left as it was
                            // Channel 1 is uncoupled, so its end comes from its bandwidth code: 3
                            // * 33 + 73 = 172.
                            EXPECT_EQ(audioBlock.endmant[1], 3 * 33 + 73);
                            EXPECT_EQ(audioBlock.cplstrtmant, 61);
                            EXPECT_EQ(audioBlock.cplendmant, 73 + 12 * 8);
                            // Sub-bands: 3 + cplendf - cplbegf = 3 + 8 - 2 = 9.
                            EXPECT_EQ(audioBlock.ncplsubnd, 9);
                        }),
              6);
}

TEST(Ac3AudioBlock, BandStructureMergesSubBandsIntoBands) {
    Ac3AudioBlock k = coupledBlock(2, 10, 20, 0, 4);  // 7 sub-bands
    const uint16_t strc[7] = {0, 1, 1, 0, 1, 0, 0};
    // Each 1 after the first entry merges a sub-band into the band before it: three merges take 7
    // sub-bands to 4 bands.
    std::memcpy(k.cplbndstrc, strc, sizeof strc);
    ASSERT_EQ(runBlocks(writeFrame(describe(2, 0, k, reuseBlock())),
                        [&](int) {
                            EXPECT_EQ(audioBlock.ncplsubnd, 7);
                            EXPECT_EQ(audioBlock.ncplbnd, 4);
                        }),
              6);
}

// One invalid block: a trace name and the edit that makes the block invalid.
struct ErrorCase {
    const char* name;
    void (*patch)(Ac3AudioBlock&);
};

TEST(Ac3AudioBlock, OutOfRangeSideInformationRaisesTheFrameErrorAtItsBlock) {
    const ErrorCase cases[] = {
        {"bandwidth code 61", [](Ac3AudioBlock& k) { k.chbwcod[1] = 61; }},
        {"coupling begins past its end + 2", [](Ac3AudioBlock& k) { k = coupledBlock(2, 10, 20, 9, 6); }},
        {"delta segment past band 49",
         [](Ac3AudioBlock& k) {
             k.deltbaie = 1;
             k.deltbae[0] = 1;
             k.deltnseg[0] = 1;
             k.deltoffst[0][0] = 30;
             k.deltlen[0][0] = 10;
             k.deltoffst[0][1] = 5;
             // Segment offsets are relative: the first segment covers bands 30 ... 39, and the
             // second starts at 40 + 5.
             k.deltlen[0][1] = 6;  // bands 45 ... 50
             k.deltba[0][1] = 5;
         }},
        {"coupling delta segment past band 49",
         [](Ac3AudioBlock& k) {
             k = coupledBlock(2, 10, 20, 2, 10);
             k.deltbaie = 1;
             k.cpldeltbae = 1;
             k.deltbae[0] = k.deltbae[1] = 2;
             k.cpldeltnseg = 1;
             k.cpldeltoffst[0] = 31;
             k.cpldeltlen[0] = 15;
             // 31 + 15 = 46, and 46 + 4 = 50.
             k.cpldeltoffst[1] = 4;  // band 50
             k.cpldeltlen[1] = 1;
         }},
        {"skip field longer than the frame",
         [](Ac3AudioBlock& k) {
             k.skiple = 1;
             k.skipl = 511;
         }},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ac3AudioBlock bad = plainBlock(2, 10, 5);
        c.patch(bad);
        test::FrameDescription d = describe(2, 0, plainBlock(2, 10, 5), reuseBlock());
        d.blocks[2] = bad;
        if (bad.skiple) {
            // The skip field is 511 bytes, and a 256-word frame is 512 bytes in all.
            d.frmsizecod = 16;  // 256 words: the skip field cannot fit
            d.truncate = true;
        }
        std::vector<uint8_t> f;
        f = writeFrame(d);
        // Blocks 0 and 1 decode; the invalid block 2 ends the frame with the error raised.
        EXPECT_EQ(runBlocks(f, nullptr), 2);
        EXPECT_EQ(frameError, 1);
    }
}

}  // namespace
}  // namespace ac3

namespace ac3 {
namespace {

TEST(Ac3AudioBlock, ADeltaSegmentEndingAtTheLastBandIsAccepted) {
    Ac3AudioBlock k = plainBlock(2, 10, 12);
    k.deltbaie = 1;
    k.deltbae[0] = 1;
    k.deltbae[1] = 2;
    k.deltnseg[0] = 1;
    k.deltoffst[0][0] = 31;
    k.deltlen[0][0] = 15;
    // 31 + 15 = 46, and 46 + 3 = 49: the segment ends exactly on the last band.
    k.deltoffst[0][1] = 3;  // bands 49 ... 49
    k.deltlen[0][1] = 1;
    k.deltba[0][1] = 7;
    EXPECT_EQ(runBlocks(writeFrame(describe(2, 0, k, reuseBlock())), nullptr), 6);
}

TEST(Ac3AudioBlock, ASkipFieldOf511BytesIsReadOverWithoutEffect) {
    Ac3AudioBlock k = plainBlock(2, 10, 12);
    k.skiple = 1;
    k.skipl = 511;
    test::FrameDescription skipping = describe(2, 0, k, reuseBlock());
    test::FrameDescription plain = describe(2, 0, plainBlock(2, 10, 12), reuseBlock());
    std::vector<int16_t> withSkip, without;
    auto collect = [](std::vector<int16_t>& out) {
        // 512 values starting at row 0 cover rows 0 and 1, the two channels of this stream.
        return [&out](int) { out.insert(out.end(), &coefficients[0][0], &coefficients[0][0] + 512); };
    };
    ASSERT_EQ(runBlocks(writeFrame(skipping), collect(withSkip)), 6);
    EXPECT_EQ(audioBlock.skipl, 511);
    ASSERT_EQ(runBlocks(writeFrame(plain), collect(without)), 6);
    // The coefficients are identical with and without the skip field, so the skipped bytes were
    // read over and used for nothing.
    EXPECT_EQ(withSkip, without);
}

TEST(Ac3AudioBlock, AllReuseKeepsExponentsAndBapsAlsoIntoTheNextFrame) {
    Ac3AudioBlock first = plainBlock(2, 7, 15);
    first.exps[0][5] = 87;  // a few differences, so the rows are not flat
    first.exps[1][9] = 37;
    const std::vector<uint8_t> a = writeFrame(describe(2, 0, first, reuseBlock()));
    static Ac3AudioBlock afterBlock0;
    ASSERT_EQ(runBlocks(a,
                        [&](int blk) {
                            // This snapshot is the reference: every later block reuses what block
                            // 0 sent.
                            if (blk == 0) afterBlock0 = audioBlock;
                        }),
              6);
    const std::vector<uint8_t> b = writeFrame(describe(2, 0, reuseBlock(), reuseBlock()), &audioBlock);
    auto same = [&](int) {
        EXPECT_EQ(std::memcmp(audioBlock.exponent, afterBlock0.exponent, sizeof afterBlock0.exponent), 0);
        EXPECT_EQ(std::memcmp(audioBlock.bap, afterBlock0.bap, sizeof afterBlock0.bap), 0);
        EXPECT_EQ(std::memcmp(audioBlock.endmant, afterBlock0.endmant, sizeof afterBlock0.endmant), 0);
    };
    // Decoding a again from init: all six blocks carry block 0's exponents, baps and end bins.
    ASSERT_EQ(runBlocks(a, same), 6);
    // Without init, frame b starts from a's final state, so reuse carries across the frame
    // boundary.
    ASSERT_EQ(runBlocks(b, same, /*init=*/false), 6);
}

// Nothing has been sent since init, so the reused state is all zero.
TEST(Ac3AudioBlock, FirstBlockAfterInitThatReusesEverythingDecodesWithZeros) {
    const std::vector<uint8_t> f = writeFrame(describe(2, 1, reuseBlock(), reuseBlock()));
    ASSERT_EQ(runBlocks(f,
                        [&](int) {
                            for (int ch = 0; ch < 2; ++ch) {
                                // A zero end bin means no mantissas are read, and the coefficient
                                // rows stay cleared.
                                EXPECT_EQ(audioBlock.endmant[ch], 0);
                                for (int bin = 0; bin < 256; ++bin) EXPECT_EQ(coefficients[ch][bin], 0);
                            }
                            // LFE baps also stay zero, so the LFE reads no mantissas.
                            for (int bin = 0; bin < 7; ++bin) EXPECT_EQ(audioBlock.lfeBap[bin], 0);
                        }),
              6);
}

}  // namespace
}  // namespace ac3
