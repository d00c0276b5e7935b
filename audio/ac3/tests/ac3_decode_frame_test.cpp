// The frame loop through decodeFrame: what a failing block costs, the bytes
// consumed, the stream's rate, and hand-made frames of what encoders never
// write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ac3_frame_writer.h"
#include "audio/ac3/ac3_decoder.h"
#include "audio/ac3/ac3_state.h"

namespace ac3 {
namespace {

using test::coupledBlock;
using test::describe;
using test::plainBlock;
using test::reuseBlock;
using test::writeFrame;

struct Decoded {
    int bytes;
    uint32_t len;
    std::vector<uint8_t> out;
};

// Pads the window with 8 zero bytes that `len` does not count, and fills the output with 0xEE so
// any byte the decoder leaves untouched can be seen. `init = false` keeps decoder state, such as
// the stream rate, from the previous call.
Decoded decode(std::vector<uint8_t> window, bool init = true) {
    const uint32_t size = static_cast<uint32_t>(window.size());
    window.resize(size + 8, 0);
    if (init) ac3DecoderInit();
    Decoded d{0, size, std::vector<uint8_t>(kMaxOutputBytes, 0xEE)};
    d.bytes = decodeFrame(window.data(), &d.len, d.out.data());
    return d;
}

// Expected bytes are 1024 for each good block before the damaged one. For example, damage in block
// 3 leaves blocks 0 to 2, so 3 × 1024 = 3072 bytes. Six good blocks give 6144 bytes, and damage in
// block 0 gives 0.
TEST(Ac3DecodeFrame, AFailingBlockCostsItselfAndTheRestButTheFrameIsConsumed) {
    struct Case {
        const char* name;
        int block;  // the damaged block
        void (*damage)(Ac3AudioBlock&);
        int bytes;
    } const cases[] = {
        {"six good blocks", 0, [](Ac3AudioBlock&) {}, 6144},
        {"exponent group 125 in the second block", 1,
         [](Ac3AudioBlock& k) {
             // The later blocks are reuse blocks that send no exponents, so the damaged block is
             // rebuilt as a plain block whose exponents are actually written.
             k = plainBlock(2, 10, 14);
             // The group table covers codes 0 to 124, so 125 is one past it.
             k.exps[1][30] = 125;
         },
         1024},
        {"bandwidth code 61 in the fourth block", 3,
         [](Ac3AudioBlock& k) {
             k = plainBlock(2, 10, 14);
             // In the writer, 61 gives endmant 3 × 61 + 73 = 256 and 85 groups. That is one past
             // the 84 slots it reads, so the last group is written as 0.
             k.chbwcod[0] = 61;
         },
         3072},
        {"damaged first block", 0, [](Ac3AudioBlock& k) { k.exps[0][1] = 126; }, 0},
    };
    // Each garbage byte equals the first byte of the 0x0B77 sync word the writer emits, so every
    // garbage position begins like a sync word and must still be skipped.
    const std::vector<uint8_t> garbage(23, 0x0B);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FrameDescription d = describe(2, 0, plainBlock(2, 10, 14), reuseBlock());
        c.damage(d.blocks[c.block]);
        std::vector<uint8_t> f = writeFrame(d);
        const size_t frameBytes = f.size();
        f.insert(f.begin(), garbage.begin(), garbage.end());
        const Decoded r = decode(f);
        EXPECT_EQ(r.bytes, c.bytes);
        // The garbage and the whole frame count as consumed, even when blocks fail.
        EXPECT_EQ(r.len, garbage.size() + frameBytes);
        if (c.bytes < 6144) {
            // out[c.bytes] is the first byte after the last good block; for a block-0 failure that
            // is out[0].
            EXPECT_EQ(r.out[c.bytes], 0xEE) << "nothing of the failing block is written";
        }
    }
}

TEST(Ac3DecodeFrame, InvalidMantissaCodeEndsTheFrameAtItsBlock) {
    // All-ones mantissa bits: bap 3 code 7 and bap 5 code 15 are invalid.
    test::FrameDescription d = describe(1, 0, plainBlock(1, 12, 10), reuseBlock());
    // Every mantissa field becomes all ones. With one channel and this block, the frame fails at
    // block 0, so nothing is returned.
    d.mantissaPattern = 0xFFFF;
    const Decoded r = decode(writeFrame(d));
    EXPECT_EQ(r.bytes, 0);
    EXPECT_EQ(frameError, 1);
}

TEST(Ac3DecodeFrame, BlocksThatRunPastTheirFrameRaiseTheFrameError) {
    test::FrameDescription d = describe(2, 0, plainBlock(2, 3, 30), plainBlock(2, 3, 30));
    // `truncate` makes writeFrame cut the bits to the table size instead of throwing. `len` must
    // still be the table's 2 × 384 = 768 bytes.
    d.frmsizecod = 20;  // 384 words: far too small for six such blocks
    d.truncate = true;
    const Decoded r = decode(writeFrame(d));
    EXPECT_LT(r.bytes, 6144);
    // Only whole blocks are ever returned, so the byte count is a multiple of 1024.
    EXPECT_EQ(r.bytes % 1024, 0);
    EXPECT_EQ(frameError, 1);
    EXPECT_EQ(r.len, 2u * 384);
}

TEST(Ac3DecodeFrame, TheStreamsOwnRateIsCarriedToTheCaller) {
    ac3DecoderInit();
    // After init, no rate is known until a frame has been accepted.
    EXPECT_EQ(ac3StreamSampleRate(), 0);
    const int32_t rates[3] = {48000, 44100, 32000};
    for (int fscod = 0; fscod < 3; ++fscod) {
        test::FrameDescription d = describe(2, 0, plainBlock(2, 10, 10), reuseBlock());
        d.fscod = fscod;
        // No re-init, so each accepted frame's rate replaces the last one.
        const Decoded r = decode(writeFrame(d), false);
        EXPECT_EQ(r.bytes, 6144);
        EXPECT_EQ(ac3StreamSampleRate(), rates[fscod]);
    }
    // A rejected candidate does not change it.
    std::vector<uint8_t> bad = writeFrame(describe(2, 0, plainBlock(2, 10, 10), reuseBlock()));
    // Byte 4 follows the 16-bit sync word and the 16-bit crc1, and its top two bits hold fscod.
    // OR-ing in 0xC0 makes fscod 3, which has no entry among the three rates.
    bad[4] |= 0xC0;
    EXPECT_EQ(decode(bad, false).bytes, 0);
    // 32000 is left over from the last accepted frame (fscod 2).
    EXPECT_EQ(ac3StreamSampleRate(), 32000);
    // Init clears the rate back to 0.
    ac3DecoderInit();
    EXPECT_EQ(ac3StreamSampleRate(), 0);
}

// Streams ffmpeg never writes, each decoding all six blocks.
TEST(Ac3DecodeFrame, HandMadeFramesOfEveryRareFeatureDecodeCompletely) {
    struct Case {
        const char* name;
        int acmod, lfeon;
        test::FrameDescription (*make)(int acmod, int lfeon);
    } const cases[] = {
        {"block switching on some channels", 7, 1,
         [](int a, int l) {
             // Block switching is on for channels 1 and 3 of block 0, and on channel 0 in the
             // reuse blocks, because blksw is written in every block.
             Ac3AudioBlock k = plainBlock(5, 8, 12);
             k.blksw[1] = k.blksw[3] = 1;
             Ac3AudioBlock later = reuseBlock();
             later.blksw[0] = 1;
             return describe(a, l, k, later);
         }},
        {"dither off", 2, 0,
         [](int a, int l) {
             Ac3AudioBlock k = plainBlock(2, 8, 12);
             k.dithflag[0] = k.dithflag[1] = 0;
             return describe(a, l, k, reuseBlock());
         }},
        {"deltas new, reuse and none", 6, 0,
         [](int a, int l) {
             Ac3AudioBlock k = plainBlock(4, 8, 12);
             k.deltbaie = 1;
             for (int ch = 0; ch < 4; ++ch) {
                 // The writer sends segment data only for code 1, so odd channels get new segments
                 // and even channels get code 2 with none. `deltnseg` 2 means three segments, and
                 // deltba s × 3 gives 0, 3 and 6, which fit 3 bits.
                 k.deltbae[ch] = static_cast<uint16_t>(ch % 2 ? 1 : 2);
                 k.deltnseg[ch] = 2;
                 for (int s = 0; s < 3; ++s) {
                     k.deltoffst[ch][s] = 5;
                     k.deltlen[ch][s] = 4;
                     k.deltba[ch][s] = static_cast<uint16_t>(s * 3);
                 }
             }
             test::FrameDescription d = describe(a, l, k, reuseBlock());
             // Block 2's deltbae values stay zero from reuseBlock.
             d.blocks[2].deltbaie = 1;  // all reuse
             d.blocks[4].deltbaie = 1;
             for (auto& v : d.blocks[4].deltbae) v = 2;
             return d;
         }},
        {"coupling leak in mid-frame and phase flags", 2, 0,
         [](int a, int l) {
             // With begf 3 and endf 11, coupling covers bins 73 to 205 in 3 + 11 − 3 = 11 bands.
             // Only phase flags 0, 3, 6 and 9 fall below 11 and are written.
             Ac3AudioBlock k = coupledBlock(2, 8, 12, 3, 11);
             k.phsflginu = 1;
             for (int b = 0; b < 18; b += 3) k.phsflg[b] = 1;
             test::FrameDescription d = describe(a, l, k, reuseBlock());
             // The leak fields are written in block 3 only because coupling in use is carried over
             // from block 0.
             d.blocks[3].cplleake = 1;
             d.blocks[3].cplfleak = 5;
             d.blocks[3].cplsleak = 2;
             // Only channel 1 sends new coordinates in block 4, which is enough for the phase
             // flags to be written again.
             d.blocks[4].cplcoe[1] = 1;  // new coordinates and phase flags
             d.blocks[4].cplcomant[1][2] = 9;
             d.blocks[4].phsflg[0] = 1;
             return d;
         }},
        {"all SNR offsets zero", 3, 1,
         [](int a, int l) {
             Ac3AudioBlock k = plainBlock(3, 8, 0);
             // The LFE uses strategy 1 with absolute exponent 6, and group 62 adds the differences
             // 0, 0, 0.
             k.lfeexpstr = 1;
             k.lfeexps[0] = 6;
             k.lfeexps[1] = k.lfeexps[2] = 62;
             return describe(a, l, k, reuseBlock());
         }},
        {"skip field of 511 bytes", 1, 0,
         [](int a, int l) {
             Ac3AudioBlock k = plainBlock(1, 8, 12);
             k.skiple = 1;
             // 511 is the largest 9-bit length; the writer fills it with 511 bytes of 0xA5.
             k.skipl = 511;
             return describe(a, l, k, reuseBlock());
         }},
        {"dual mono with both dynamic range words", 0, 0,
         [](int a, int l) {
             Ac3AudioBlock k = plainBlock(2, 8, 12);
             // Only in acmod 0 does the writer emit the second dynamic range word.
             k.dynrnge = k.dynrng2e = 1;
             k.dynrng = 0x40;
             k.dynrng2 = 0xC0;
             return describe(a, l, k, reuseBlock());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> f = writeFrame(c.make(c.acmod, c.lfeon));
        const Decoded r = decode(f);
        EXPECT_EQ(r.bytes, 6144);
        EXPECT_EQ(r.len, f.size());
        EXPECT_EQ(frameError, 0);
    }
}

TEST(Ac3DecodeFrame, DitherNeitherDrawsFromNorDisturbsTheHostGenerator) {
    const std::vector<uint8_t> f = writeFrame(describe(2, 0, plainBlock(2, 8, 0), plainBlock(2, 8, 0)));
    // Three draws after srand(7) are the reference. The host then reseeds, draws one value and
    // decodes again. The next two draws must still match references 1 and 2, so decoding took
    // nothing from rand. The equal outputs show dither is unaffected by where the host generator
    // stands.
    std::srand(7);
    const int expected[3] = {std::rand(), std::rand(), std::rand()};
    const Decoded first = decode(f);
    std::srand(7);
    std::rand();
    const Decoded second = decode(f);  // the host drew in between
    EXPECT_EQ(std::rand(), expected[1]);
    EXPECT_EQ(std::rand(), expected[2]);
    EXPECT_EQ(first.out, second.out);
}

// Damaged side information that still passes the CRC: whatever the fields
// ask for, the decoder stays inside the frame and its tables (the sanitizer
// build turns any stray access into a failure) and consumes the frame.
TEST(Ac3DecodeFrame, FramesWithRandomlyFlippedBitsStayInsideTheFrame) {
    // A fixed seed makes the flipped bits the same on every run.
    std::mt19937 rng(7);
    std::vector<std::vector<uint8_t>> frames;
    Ac3AudioBlock k5 = coupledBlock(5, 8, 14, 2, 12);
    k5.lfeexpstr = 1;
    k5.lfeexps[0] = 5;
    k5.lfeexps[1] = k5.lfeexps[2] = 62;
    // 3/2 with LFE and coupling over begf 2 to endf 12.
    frames.push_back(writeFrame(describe(7, 1, k5, reuseBlock())));
    Ac3AudioBlock k2 = coupledBlock(2, 8, 14, 0, 6);
    k2.rematstr = 1;
    k2.phsflginu = 1;
    k2.deltbaie = 1;
    k2.deltbae[0] = 1;
    k2.deltnseg[0] = 1;
    k2.deltlen[0][0] = k2.deltlen[0][1] = 4;
    // 2/0 with coupling from begf 0, rematrixing, phase flags and one delta segment set on channel
    // 0; the later blocks are plain.
    frames.push_back(writeFrame(describe(2, 0, k2, plainBlock(2, 6, 10))));
    frames.push_back(writeFrame(describe(0, 0, plainBlock(2, 9, 12), reuseBlock())));
    int shortFrames = 0;
    ac3DecoderInit();
    for (int i = 0; i < 400; ++i) {
        std::vector<uint8_t> f = frames[i % frames.size()];
        const size_t frameBytes = f.size();
        // The 400 rounds cycle through the three frames and flip from 1 to 6 bits each time.
        for (int flips = 1 + i % 6; flips > 0; --flips) {
            // The bits chosen lie in [40, frameBytes × 8 − 16). The sync word, crc1, the
            // fscod/frmsizecod byte and crc2 are never flipped, so the frame size stays known and
            // `len` must equal frameBytes.
            const size_t bit = 40 + rng() % (frameBytes * 8 - 56);
            f[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
        }
        // Re-solving both CRCs lets the damaged side information reach the parser.
        test::fixCrc(f);
        // Re-init happens only every 40th round, so the other rounds run on whatever state earlier
        // damaged frames left behind.
        const Decoded r = decode(f, i % 40 == 0);
        EXPECT_EQ(r.len, frameBytes);
        EXPECT_EQ(r.bytes % 1024, 0);
        shortFrames += r.bytes < 6144;
    }
    EXPECT_GT(shortFrames, 50);  // the damage did reach the decoder's checks
}

TEST(Ac3DecodeFrame, EveryCorpusFrameDecodesAllSixBlocks) {
    // The corpus directory comes from the environment, and the test is skipped without it.
    const char* media = std::getenv("QUINTARO_MEDIA");
    if (!media) GTEST_SKIP() << "QUINTARO_MEDIA not set";
    int streams = 0;
    for (const auto& e : std::filesystem::directory_iterator(media)) {
        if (e.path().extension() != ".ac3") continue;
        ++streams;
        SCOPED_TRACE(e.path().filename().string());
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> data(std::istreambuf_iterator<char>(in), {});
        const size_t size = data.size();
        data.resize(size + 8, 0);
        ac3DecoderInit();
        static uint8_t out[kMaxOutputBytes];
        size_t pos = 0;
        int frames = 0, short_ = 0;
        while (pos < size) {
            // Each call gets at most 8192 bytes, or what is left of the file.
            uint32_t len = static_cast<uint32_t>(std::min<size_t>(8192, size - pos));
            const int bytes = decodeFrame(data.data() + pos, &len, out);
            if (len == 0) break;  // a partial frame at the end
            pos += len;
            // Only calls that produced audio or raised the frame error count as frames.
            if (bytes || frameError) {
                ++frames;
                short_ += bytes != 6144;
            }
        }
        EXPECT_GT(frames, 10);
        EXPECT_EQ(short_, 0);
    }
    EXPECT_GE(streams, 10) << "AC-3 streams missing from the corpus";
}

}  // namespace
}  // namespace ac3
