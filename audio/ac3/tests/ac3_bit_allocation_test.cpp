// Bit allocation: the steps with their edges, and when a block's baps are
// recomputed or kept (deltas, coupling leaks, zero offsets).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ac3_frame_writer.h"
#include "audio/ac3/ac3_bit_allocation.h"
#include "audio/ac3/ac3_state.h"
#include "audio/ac3/ac3_tables.h"

namespace ac3 {
namespace {

using test::coupledBlock;
using test::describe;
using test::plainBlock;
using test::reuseBlock;
using test::runBlocks;
using test::writeFrame;

// Pins lowComp down by cases: with b1 exactly 256 above b0 it gives 384 below bin 7 (for a of 0
// and 200) and 320 at bins 7 and 19; with b0 above b1 it lowers a by 64 (300 to 236) but not below
// 0 (40 to 0); a smaller rise (1000 to 1100) keeps a; from bin 20 it falls by 128 (300 to 172) and
// bottoms out at 0 (100 at bin 25).
TEST(Ac3BitAllocation, LowFrequencyCompensationStep) {
    struct Case {
        int a, b0, b1, bin, expect;
    } const cases[] = {
        {0, 1000, 1256, 0, 384},    {200, 1000, 1256, 6, 384}, {0, 1000, 1256, 7, 320},   {0, 1000, 1256, 19, 320},
        {300, 1100, 1000, 3, 236},  {40, 1100, 1000, 3, 0},    {300, 1000, 1100, 3, 300}, {300, 1100, 1000, 12, 236},
        {300, 1000, 1256, 20, 172}, {100, 1000, 1256, 25, 0},
    };
    // Each failure prints all four inputs, so the broken case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(lowComp(c.a, c.b0, c.b1, c.bin), c.expect) << c.a << " " << c.b0 << " " << c.b1 << " " << c.bin;
}

// Checks that the address, psd minus mask shifted right by 5, is clamped to 0 ... 63 before
// kBapTab is read.
TEST(Ac3BitAllocation, BapAddressIsClampedToTheTable) {
    // With the floor at 0, the floor step leaves the mask as given, so only the mask and the
    // offset passed to computeBap set the address.
    bitAllocationParams.floor = 0;
    int16_t psd[3] = {0, 3072, 1000};
    int16_t mask[50] = {};
    int16_t bap[3] = {-1, -1, -1};
    mask[0] = 2000;  // band 0 = bin 0: psd far below the mask
    mask[1] = 0;     // bin 1: far above
    // psd 1000 sits 160 above this mask, and 160 >> 5 = 5 gives entry 5.
    mask[2] = 1000 - 5 * 32;
    // Bins 0 to 2, with an snr offset of 0.
    computeBap(0, 3, 0, psd, mask, bap);
    // 0 - 2000 is negative, so it is clamped to entry 0.
    EXPECT_EQ(bap[0], kBapTab[0]);
    // 3072 >> 5 = 96 lies past the table, so it is clamped to entry 63.
    EXPECT_EQ(bap[1], kBapTab[63]);
    EXPECT_EQ(bap[2], kBapTab[5]);
}

TEST(Ac3BitAllocation, DeltaCodesThreeAndFourMoveTheMaskByOneStep) {
    // dbknee is 0 for both calls; the test reads only the difference of the two masks.
    bitAllocationParams.dbknee = 0;
    int16_t excite[50];
    int16_t base[50], delta[50];
    for (int i = 0; i < 50; ++i) excite[i] = 3000;  // above every hearing threshold
    // Code 2 (none) with no segments gives the reference mask.
    applyMaskAndDeltas(0, 253, 0, 2, 0, nullptr, nullptr, nullptr, excite, base);
    // Segment offsets add up: the first starts at band 10, the second at 10 + 2 + 0 = 12, the
    // third at 12 + 3 + 5 = 20, and each runs len bands.
    const uint16_t offst[3] = {10, 0, 5}, len[3] = {2, 3, 1}, ba[3] = {3, 4, 0};
    // Code 1 (new) with 2 as the segment count argument, which the three arrays and the
    // expectations show as three segments.
    applyMaskAndDeltas(0, 253, 0, 1, 2, offst, ba, len, excite, delta);
    // The ba codes move the mask in steps of 128: 3 gives -128, 4 gives +128 and 0 gives -512, so
    // codes below 4 count from 4 and codes from 4 up count from 3.
    for (int band = 0; band < 50; ++band) {
        int expect = 0;
        if (band >= 10 && band < 12)
            expect = -128;
        else if (band >= 12 && band < 15)
            expect = 128;
        else if (band == 20)
            expect = -512;
        // Subtracting the no-delta mask leaves only the delta, so every band outside the segments
        // must be 0.
        EXPECT_EQ(delta[band] - base[band], expect) << band;
    }
}

// Coupling-channel baps of every block of a frame.
std::vector<std::vector<int16_t>> couplingBaps(const test::FrameDescription& d) {
    std::vector<std::vector<int16_t>> rows;
    // Copies the 256-entry coupling row after each decoded block; runBlocks must report 6 blocks.
    EXPECT_EQ(runBlocks(writeFrame(d),
                        [&](int) {
                            rows.emplace_back(&audioBlock.bap[kCouplingRow][0], &audioBlock.bap[kCouplingRow][0] + 256);
                        }),
              6);
    return rows;
}

TEST(Ac3BitAllocation, NewCouplingLeaksInMidFrameRecomputeTheCouplingBaps) {
    // Block 0 starts coupling with both leaks at 0.
    Ac3AudioBlock first = coupledBlock(2, 8, 24, 1, 9);
    first.cplfleak = 0;
    first.cplsleak = 0;
    for (int g = 0; g < 72; ++g)  // some shape, so the leaks matter
        first.cplexps[g] = g % 4 == 0 ? 87 : g % 4 == 2 ? 37 : 62;
    // A reuse block that sends only new leaks (cplleake), both 7; it is placed at block 3.
    Ac3AudioBlock leak = reuseBlock();
    leak.cplleake = 1;
    leak.cplfleak = 7;
    leak.cplsleak = 7;
    // All other blocks reuse block 0's data.
    test::FrameDescription d = describe(2, 0, first, reuseBlock());
    d.blocks[3] = leak;
    // The same leaks sent with everything else in a fresh block 0.
    Ac3AudioBlock fresh = first;
    fresh.cplfleak = 7;
    fresh.cplsleak = 7;
    const auto rows = couplingBaps(d);
    const auto expected = couplingBaps(describe(2, 0, fresh, reuseBlock()));
    ASSERT_EQ(rows.size(), 6u);
    // The new leaks in block 3 must change the coupling baps from block 2's.
    EXPECT_NE(rows[3], rows[2]);
    // They match a frame whose block 0 sent leaks of 7 with all else the same, so a mid-frame leak
    // update recomputes the row from scratch.
    EXPECT_EQ(rows[3], expected[0]);
    // Blocks 4 and 5 reuse, so they keep the recomputed baps.
    EXPECT_EQ(rows[5], expected[0]);
}

// Channel 0's baps in every block of a sequence of frames.
std::vector<std::vector<int16_t>> channelBaps(const std::vector<test::FrameDescription>& frames) {
    std::vector<std::vector<int16_t>> rows;
    // Only the first frame is written against nullptr and decoded with init true; later frames are
    // written with the decoder's current audioBlock and decoded with init false, so state from the
    // earlier frame carries into them.
    bool init = true;
    for (const auto& d : frames) {
        const std::vector<uint8_t> f = writeFrame(d, init ? nullptr : &audioBlock);
        EXPECT_EQ(runBlocks(
                      f, [&](int) { rows.emplace_back(&audioBlock.bap[0][0], &audioBlock.bap[0][0] + 253); }, init),
                  6);
        init = false;
    }
    return rows;
}

TEST(Ac3BitAllocation, DeltasNewReuseNoneAndAFreshStartInEachFrame) {
    // plainBlock(2, 9, 15) is the delta-free reference block.
    Ac3AudioBlock base = plainBlock(2, 9, 15);
    Ac3AudioBlock withDelta = base;
    // Channel 0 sends new deltas (code 1) and channel 1 none (code 2); deltnseg 0 means one
    // segment, covering bands 20 ... 31.
    withDelta.deltbaie = 1;
    withDelta.deltbae[0] = 1;
    withDelta.deltbae[1] = 2;
    withDelta.deltnseg[0] = 0;
    withDelta.deltoffst[0][0] = 20;
    withDelta.deltlen[0][0] = 12;
    withDelta.deltba[0][0] = 7;  // +512: fewer bits in bands 20 ... 31
    // Builds a reuse block that carries only delta codes: the given code for channel 0, none for
    // channel 1, and no segments.
    auto deltaOnly = [](int code) {
        Ac3AudioBlock k = reuseBlock();
        k.deltbaie = 1;
        k.deltbae[0] = static_cast<uint16_t>(code);
        k.deltbae[1] = 2;
        return k;
    };
    test::FrameDescription one = describe(2, 0, withDelta, reuseBlock());
    one.blocks[2] = deltaOnly(2);  // none
    one.blocks[3] = deltaOnly(0);  // reuse: the segments of block 0 again
    test::FrameDescription two = describe(2, 0, base, reuseBlock());
    two.blocks[1] = deltaOnly(0);  // reuse, but this frame sent none
    // Two frames of six blocks: rows 0 ... 5 come from one, 6 ... 11 from two.
    const auto rows = channelBaps({one, two});
    const auto plain = channelBaps({describe(2, 0, base, reuseBlock())});
    ASSERT_EQ(rows.size(), 12u);
    // The segment must change the baps, else the comparisons below prove nothing.
    EXPECT_NE(rows[0], plain[0]);
    EXPECT_EQ(rows[1], rows[0]);   // nothing resent: kept
    EXPECT_EQ(rows[2], plain[0]);  // none
    EXPECT_EQ(rows[3], rows[0]);   // reuse within the frame
    // Block 4 reuses and keeps block 3's baps.
    EXPECT_EQ(rows[5], rows[0]);
    // Reuse in frame two finds no segments sent in that frame and gives the delta-free baps, so
    // segments do not carry over from frame one.
    for (int b = 6; b < 12; ++b) EXPECT_EQ(rows[b], plain[0]) << "block " << b - 6 << " of the next frame";
}

TEST(Ac3BitAllocation, AllOffsetsZeroGiveNoBitsInAnyRow) {
    Ac3AudioBlock k = coupledBlock(3, 6, 0, 2, 12);
    // Channel 2 is left out of coupling, so coefficients[2] below shows only what its own row
    // gives.
    k.chincpl[2] = 0;
    // Every fine offset is zeroed here; the test expects that to leave every bap 0.
    for (auto& f : k.fsnroffst) f = 0;
    k.cplfsnroffst = 0;
    k.lfefsnroffst = 0;
    // The LFE channel gets exponents of its own, so its baps are formed too.
    k.lfeexpstr = 1;
    k.lfeexps[0] = 4;
    k.lfeexps[1] = k.lfeexps[2] = 62;
    ASSERT_EQ(runBlocks(writeFrame(describe(3, 1, k, reuseBlock())),
                        [&](int b) {
                            // All six rows, 256 bins each.
                            for (int row = 0; row < 6; ++row)
                                for (int bin = 0; bin < 256; ++bin)
                                    ASSERT_EQ(audioBlock.bap[row][bin], 0) << row << " " << bin;
                            for (int bin = 0; bin < 7; ++bin) EXPECT_EQ(audioBlock.lfeBap[bin], 0);
                            // Only dither is left: in block 0 (dithflag set), none after.
                            int nonzero = 0;
                            // Counts channel 2's nonzero coefficients over its 253 bins.
                            for (int bin = 0; bin < 253; ++bin) nonzero += coefficients[2][bin] != 0;
                            if (b == 0)
                                EXPECT_GT(nonzero, 200);
                            else
                                EXPECT_EQ(nonzero, 0);
                        }),
              6);
}

}  // namespace
}  // namespace ac3

namespace ac3 {
namespace {

// The band sums as A/52 states them: logadd by the halved absolute
// difference, limited to the table.
void plainBandSums(int start, int end, const int16_t* exponent, int16_t* bndpsd) {
    // psd = 3072 - 128 × exponent: exponent 0 gives 3072, 24 gives 0 and -6 gives 3840.
    int16_t psd[256];
    for (int bin = start; bin < end; ++bin) psd[bin] = static_cast<int16_t>(3072 - 128 * exponent[bin]);
    // k starts at the band that holds bin start, looked up through kMaskTab.
    int j = start, k = kMaskTab[start], lastbin;
    do {
        // A band's last bin is clipped to end, so a range ending mid-band closes a short band.
        lastbin = std::min(kBandStart[k] + kBandSize[k], end);
        int sum = psd[j++];
        for (; j < lastbin; ++j) {
            const int c = sum - psd[j];
            // Half the absolute difference, capped at 255: a difference of 600 gives 300, which is
            // read as 255.
            const int address = std::min((c < 0 ? -c : c) >> 1, 255);
            // The larger of the two psds plus the kLogAdd term becomes the running sum.
            sum = (c >= 0 ? sum : psd[j]) + kLogAdd[address];
        }
        bndpsd[k++] = static_cast<int16_t>(sum);
    } while (end > lastbin);
}

// integratePsd must give the same sums as the plain version in all 50 bands, for every pattern and
// run.
TEST(Ac3BitAllocation, BandSumsMatchTheStandardsLogAddForEveryExponentPattern) {
    struct Case {
        const char* name;
        int start, end;
        int (*exponent)(int bin, uint32_t& seed);
    };
    const Case cases[] = {
        {"random 0 ... 24", 0, 253,
         [](int, uint32_t& s) { return static_cast<int>((s = s * 69069u + 1u) >> 16) % 25; }},
        {"all 0 (largest sums)", 0, 253, [](int, uint32_t&) { return 0; }},
        {"all 24", 0, 253, [](int, uint32_t&) { return 24; }},
        {"alternating 0 and 24", 0, 253, [](int bin, uint32_t&) { return bin % 2 ? 24 : 0; }},
        {"coupling range", 37, 229, [](int bin, uint32_t&) { return (bin * 7) % 25; }},
        {"out of range (damaged rows)", 0, 253, [](int bin, uint32_t&) { return bin % 3 ? 30 : -6; }},
    };
    for (const Case& c : cases) {
        // Each run reseeds with its index; only the random pattern uses the seed.
        for (uint32_t run = 0; run < 20; ++run) {
            uint32_t seed = run;
            // Both band arrays start at 0, so bands outside start ... end compare equal.
            int16_t exponent[256] = {}, psd[256], ours[50] = {}, expect[50] = {};
            for (int bin = 0; bin < 256; ++bin) exponent[bin] = static_cast<int16_t>(c.exponent(bin, seed));
            integratePsd(c.start, c.end, exponent, psd, ours);
            plainBandSums(c.start, c.end, exponent, expect);
            for (int k = 0; k < 50; ++k) ASSERT_EQ(ours[k], expect[k]) << c.name << ", run " << run << ", band " << k;
        }
    }
}

// A block's baps as computeBitAllocation forms them (looked up from the
// exponents where they lie in 0 ... 31) against the general steps in turn,
// for exponent rows of every kind and offsets, floors and gains across
// their codes.
TEST(Ac3BitAllocation, BapRowsMatchTheGeneralStepsForEveryExponentRow) {
    struct Row {
        const char* name;
        int (*exponent)(int bin, uint32_t& seed);
    } const rows[] = {
        {"random 0 ... 24", [](int, uint32_t& s) { return static_cast<int>((s = s * 69069u + 1u) >> 16) % 25; }},
        {"random 0 ... 31", [](int, uint32_t& s) { return static_cast<int>((s = s * 69069u + 1u) >> 16) % 32; }},
        {"all 0", [](int, uint32_t&) { return 0; }},
        {"all 31", [](int, uint32_t&) { return 31; }},
        {"rising", [](int bin, uint32_t&) { return bin / 11; }},
        {"out of range (general road)", [](int bin, uint32_t&) { return bin % 3 ? 30 : -6; }},
        {"one bin at 32", [](int bin, uint32_t&) { return bin == 200 ? 32 : 5; }},
    };
    for (const Row& row : rows) {
        for (uint32_t run = 0; run < 24; ++run) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(run);
            // The block is static and cleared by memset each run, so no field from an earlier run
            // leaks in.
            static Ac3AudioBlock blk;
            std::memset(&blk, 0, sizeof blk);
            Ac3Bsi b{};
            b.nfchans = 1;
            uint32_t seed = run;
            for (int bin = 0; bin < 256; ++bin) blk.exponent[0][bin] = static_cast<int16_t>(row.exponent(bin, seed));
            // Every third run ends the row at bin 97.
            blk.endmant[0] = static_cast<uint16_t>(run % 3 == 2 ? 97 : 253);
            blk.chexpstr[0] = 1;
            blk.baie = 1;
            // The codes step with run at different rates, so the 24 runs mix them.
            blk.sdcycod = static_cast<uint16_t>(run % 4);
            blk.fdcycod = static_cast<uint16_t>((run / 4) % 4);
            blk.sgaincod = static_cast<uint16_t>((run + 1) % 4);
            blk.dbpbcod = static_cast<uint16_t>((run + 2) % 4);
            blk.floorcod = static_cast<uint16_t>(run % 8);
            blk.csnroffst = static_cast<uint16_t>((run * 7) % 64);
            // fsnroffst is 1 ... 15 and never 0, so the both-zero offset case that gives no bits
            // is not hit here.
            blk.fsnroffst[0] = static_cast<uint16_t>(1 + run % 15);
            blk.fgaincod[0] = static_cast<uint16_t>((run * 3) % 8);
            // No deltas, matching the reference applyMaskAndDeltas call with code 2.
            blk.deltbae[0] = 2;
            const int fscod = static_cast<int>(run % 3);
            computeBitAllocation(fscod, &b, &blk);

            const int end = blk.endmant[0];
            int16_t psd[256], bndpsd[50] = {}, excite[50] = {}, mask[50] = {}, expect[256] = {};
            // The reference runs the general steps in turn on the same exponents and codes.
            integratePsd(0, end, blk.exponent[0], psd, bndpsd);
            computeExcitation(0, end, kFastGain[blk.fgaincod[0]], 0, 0, bndpsd, excite);
            applyMaskAndDeltas(0, end, fscod, 2, 0, nullptr, nullptr, nullptr, excite, mask);
            // Offset = ((csnroffst - 15) × 16 + fsnroffst) × 4: csnroffst 15 with fsnroffst 1
            // gives 4; csnroffst 0 with fsnroffst 1 gives -956.
            computeBap(0, end, ((blk.csnroffst - 15) * 16 + blk.fsnroffst[0]) * 4, psd, mask, expect);
            // Only bins below end are compared.
            for (int bin = 0; bin < end; ++bin) ASSERT_EQ(expect[bin], blk.bap[0][bin]) << "bin " << bin;
        }
    }
}

}  // namespace
}  // namespace ac3
