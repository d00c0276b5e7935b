// Frame sync, the whole-frame CRC, the frame-size table and the *len rule.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ac3_frame_writer.h"
#include "audio/ac3/ac3_crc.h"
#include "audio/ac3/ac3_decoder.h"
#include "audio/ac3/ac3_frame_sizes.h"
#include "audio/ac3/ac3_state.h"
#include "audio/ac3/ac3_sync.h"

namespace ac3 {
namespace {

// A small valid mono frame (frmsizecod 8: 128 words at 48 kHz).
std::vector<uint8_t> smallFrame(int fscod = 0, int frmsizecod = 8) {
    // One full-bandwidth channel (acmod 1) in block 0, and the other five blocks from
    // test::reuseBlock(). writeFrame sizes the frame from fscod and frmsizecod, 2 * words bytes,
    // as the rate test below checks.
    test::FrameDescription d;
    d.fscod = fscod;
    d.frmsizecod = frmsizecod;
    d.bsi.bsid = 8;
    d.bsi.acmod = 1;
    d.blocks[0] = test::plainBlock(1, 12, 0);
    d.blocks[0].csnroffst = 0;  // no mantissa bits at all: fits any size
    for (int b = 1; b < 6; ++b) d.blocks[b] = test::reuseBlock();
    return test::writeFrame(d);
}

// The check value of "123456789" fixes the polynomial, the bit order and the zero start; an empty
// input returns that start, 0.
TEST(Ac3Crc, IsTheMsbFirstPolynomial8005FromZero) {
    const char* check = "123456789";
    EXPECT_EQ(crc16Update(reinterpret_cast<const uint8_t*>(check), 9), 0xFEE8);
    EXPECT_EQ(crc16Update(nullptr, 0), 0);
}

// Running the CRC over a whole frame from byte 2, just after the sync word, leaves 0. Every 37th
// bit from there on is flipped in its own copy, sampling the frame from end to end, and each
// single flip must give a nonzero result.
TEST(Ac3Crc, AnIntactFrameGivesZeroAndAnyFlippedBitIsCaught) {
    std::vector<uint8_t> f = smallFrame();
    EXPECT_EQ(crc16Update(&f[2], static_cast<uint32_t>(f.size() - 2)), 0);
    for (size_t bit = 16; bit < f.size() * 8; bit += 37) {
        std::vector<uint8_t> g = f;
        g[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
        EXPECT_NE(crc16Update(&g[2], static_cast<uint32_t>(g.size() - 2)), 0) << "bit " << bit;
    }
}

// Each row against the rule that defines it: 2, 3 words per kbit/s at 48 and
// 32 kHz; at 44.1 kHz the whole words of 1536 samples, one more for odd codes.
TEST(Ac3FrameSizes, EveryCodeAtEveryRateFollowsTheRateRule) {
    // Codes 2k and 2k + 1 share the rate kRates[k] in kbit/s, so code / 2 picks it.
    static const int kRates[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                   192, 224, 256, 320, 384, 448, 512, 576, 640};
    for (int code = 0; code < 64; ++code) {
        const Ac3FrameSizeRow& row = kFrameSizeTable[code];
        SCOPED_TRACE(code);
        // Codes 38 to 63 are reserved: their bit rate and all three sizes are zero.
        if (code >= 38) {
            EXPECT_EQ(row.bitRate, 0);
            EXPECT_EQ(row.words[0] | row.words[1] | row.words[2], 0);
            continue;
        }
        const int kbps = kRates[code / 2];
        EXPECT_EQ(row.bitRate, kbps);
        EXPECT_EQ(row.words[0], 2 * kbps);
        EXPECT_EQ(row.words[2], 3 * kbps);
        // At 44.1 kHz the integer division truncates. For example, code 0: 32000 * 1536 / 44100 =
        // 1114, and / 16 = 69 words. Code 37 at 640 kbit/s gives 1393, plus 1 for the odd code, so
        // 1394.
        EXPECT_EQ(row.words[1], kbps * 1000 * 1536 / 44100 / 16 + (code & 1));
    }
    EXPECT_EQ(kFrameSizeTable[37].words[1], 1394);
    EXPECT_EQ(kFrameSizeTable[0].words[1], 69);
}

TEST(Ac3Sync, SyncInfoOfEveryRateAndSizeCode) {
    static const int32_t kRate[3] = {48000, 44100, 32000};
    for (int fscod = 0; fscod < 3; ++fscod) {
        for (int code = 0; code < 38; ++code) {
            // parseSyncInfo takes the bytes after the sync word: two bytes of CRC, then fscod in
            // the top two bits and frmsizecod in the low six.
            uint8_t p[3] = {0, 0, static_cast<uint8_t>(fscod << 6 | code)};
            Ac3SyncInfo si{};
            // frameError is shared global state. It is cleared before each call so that a value
            // left from an earlier call cannot pass for this one.
            frameError = 0;
            parseSyncInfo(&si, p);
            EXPECT_EQ(frameError, 0);
            EXPECT_EQ(si.fscod, fscod);
            EXPECT_EQ(si.frmsizecod, code);
            EXPECT_EQ(si.sampleRate, kRate[fscod]);
            EXPECT_EQ(si.frameSize, kFrameSizeTable[code].words[fscod]);
            EXPECT_EQ(si.bitRate, kFrameSizeTable[code].bitRate);
        }
    }
}

struct SyncCase {
    const char* name;
    std::vector<uint8_t> window;
    uint32_t scan;  // *len on entry (0: the whole window)
    int result;
    // *len after the call: the frame's byte count on success, otherwise how many leading bytes the
    // caller may drop.
    uint32_t lenAfter;
    int frameErrorAfter;
};

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Ac3Sync, WindowCasesAndTheBytesThatMayBeDropped) {
    const std::vector<uint8_t> frame = smallFrame();
    const uint32_t fb = static_cast<uint32_t>(frame.size());
    std::vector<uint8_t> badCrc = frame;
    badCrc[40] ^= 1;
    std::vector<uint8_t> fscod3 = frame;
    fscod3[4] |= 0xC0;
    std::vector<uint8_t> reserved = frame;
    reserved[4] = (reserved[4] & 0xC0) | 38;
    const std::vector<uint8_t> garbage(37, 0x5A);
    const std::vector<uint8_t> pad(8, 0);

    // On failure *len stops before any byte that could still start a frame: a trailing 0x0B, or
    // the sync word of a frame that is not yet all in the window. A rejected candidate is dropped
    // through its two sync bytes, which gives 37 + 2 = 39 with garbage in front. Of these cases
    // only fscod 3 sets frameError.
    const SyncCase cases[] = {
        {"no sync word: everything may go", std::vector<uint8_t>(100, 0x77), 0, 0, 100, 0},
        {"empty window", {}, 0, 0, 0, 0},
        {"last byte 0x0B is kept", concat({std::vector<uint8_t>(50, 0), {0x0B}}), 0, 0, 50, 0},
        {"0x0B alone", {0x0B}, 0, 0, 0, 0},
        {"0x77 0x0B: the 0x0B is kept", {0x77, 0x0B}, 0, 0, 1, 0},
        {"frame at the start", concat({frame, pad}), fb, 1, fb, 0},
        {"garbage in front", concat({garbage, frame, pad}), 37 + fb, 1, 37 + fb, 0},
        {"false sync, CRC fails: dropped through its sync word", concat({garbage, badCrc, pad}), 37 + fb, 0, 39, 0},
        {"fscod 3 rejected like a bad CRC", concat({fscod3, pad}), fb, 0, 2, 1},
        {"reserved frame size rejected", concat({reserved, pad}), fb, 0, 2, 0},
        {"frame not all queued: kept from its sync word", concat({garbage, frame}), 37 + fb - 1, 0, 37, 0},
        {"sync word as the last two bytes: kept", concat({garbage, {0x0B, 0x77}}), 39, 0, 37, 0},
    };
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> w = c.window;
        w.resize(w.size() + 8, 0);  // readable slack past the scanned bytes
        // A scan of 0 offers the whole window but never the eight slack bytes.
        uint32_t len = c.scan ? c.scan : static_cast<uint32_t>(c.window.size());
        Ac3SyncInfo si{};
        frameError = 0;
        EXPECT_EQ(findSyncFrame(&si, w.data(), &len), c.result);
        EXPECT_EQ(len, c.lenAfter);
        EXPECT_EQ(frameError, c.frameErrorAfter);
        if (c.result) {
            EXPECT_EQ(si.syncword, 0x0B77);
        }
    }
}

// A rejected candidate still writes syncInfo. With fscod 3 only fscod changes, and the accepted
// frame's frmsizecod 9 and 44100 Hz remain. A reserved size stores its fscod and code and a frame
// size of 0.
TEST(Ac3Sync, ReservedSizeKeepsTheCandidatesCodesAndFscod3TheOldRest) {
    std::vector<uint8_t> w = smallFrame(1, 9);
    w.resize(w.size() + 8, 0);
    Ac3SyncInfo si{};
    uint32_t len = static_cast<uint32_t>(w.size() - 8);
    ASSERT_EQ(findSyncFrame(&si, w.data(), &len), 1);
    // fscod 3 with code 20; the 20 is not stored, as the frmsizecod 9 expected below shows.
    w[4] = 0xC0 | 20;  // fscod 3
    len = 100;
    EXPECT_EQ(findSyncFrame(&si, w.data(), &len), 0);
    EXPECT_EQ(si.fscod, 3);
    EXPECT_EQ(si.frmsizecod, 9);
    EXPECT_EQ(si.sampleRate, 44100);
    w[4] = 0x00 | 50;  // reserved size at 48 kHz
    len = 100;
    EXPECT_EQ(findSyncFrame(&si, w.data(), &len), 0);
    EXPECT_EQ(si.fscod, 0);
    EXPECT_EQ(si.frmsizecod, 50);
    EXPECT_EQ(si.frameSize, 0);
}

// Codes 8, 13, ..., 33 at every rate. Codes 8 and 9 share 64 kbit/s: at 44.1 kHz they are 139 and
// 140 words, so code 9 is 2 bytes longer, while at 48 kHz both are 128 words.
TEST(Ac3Sync, FramesOfEveryRateAreAcceptedAndOddCodesAt441AreOneWordLonger) {
    for (int fscod = 0; fscod < 3; ++fscod) {
        for (int code = 8; code < 38; code += 5) {
            SCOPED_TRACE(::testing::Message() << "fscod " << fscod << " code " << code);
            std::vector<uint8_t> f = smallFrame(fscod, code);
            EXPECT_EQ(f.size(), 2u * kFrameSizeTable[code].words[fscod]);
            f.resize(f.size() + 8, 0);
            uint32_t len = static_cast<uint32_t>(f.size() - 8);
            Ac3SyncInfo si{};
            EXPECT_EQ(findSyncFrame(&si, f.data(), &len), 1);
            EXPECT_EQ(len, f.size() - 8);
        }
    }
    EXPECT_EQ(smallFrame(1, 9).size(), smallFrame(1, 8).size() + 2);
    EXPECT_EQ(smallFrame(0, 9).size(), smallFrame(0, 8).size());
}

}  // namespace
}  // namespace ac3
