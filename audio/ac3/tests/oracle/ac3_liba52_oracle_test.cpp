// The parsing core against liba52 as an independent reference: syncinfo,
// exponents and bit allocation block by block, and the coefficients of
// every channel (through a double-precision transform) against liba52's
// per-channel output. Host only; liba52 exposes its exponent and bap rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <a52dec/a52.h>
}

#include "../ac3_frame_writer.h"
#include "../ac3_imdct_float_model.h"
#include "audio/ac3/ac3_audio_block.h"
#include "audio/ac3/ac3_bit_allocation.h"
#include "audio/ac3/ac3_bit_reader.h"
#include "audio/ac3/ac3_bsi.h"
#include "audio/ac3/ac3_crc.h"
#include "audio/ac3/ac3_decoder.h"
#include "audio/ac3/ac3_exponents.h"
#include "audio/ac3/ac3_mantissas.h"
#include "audio/ac3/ac3_rematrix.h"
#include "audio/ac3/ac3_state.h"
#include "audio/ac3/ac3_sync.h"

namespace ac3 {
namespace {

namespace fs = std::filesystem;

// Reads the whole file through stream iterators; a file that cannot be opened yields an empty
// vector.
std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every .ac3 file directly inside the directory named by QUINTARO_MEDIA, sorted so the streams run
// in a fixed order. The list is empty when the variable is unset.
std::vector<fs::path> corpusStreams() {
    const char* media = std::getenv("QUINTARO_MEDIA");
    if (!media) return {};
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(media))
        if (e.path().extension() == ".ac3") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// liba52 keeps baps in its own code: grouped kinds negative, the others
// shifted. This maps ours to it.
int liba52Bap(int bap) {
    // Indexed by our bap 0 ... 15: our 1, 2 and 4 become -1, -2 and -3, our 3 stays 3, our 5 ...
    // 13 become 4 ... 12, and our 14 and 15 become 14 and 16.
    static const int kMap[16] = {0, -1, -2, 3, -3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16};
    return kMap[bap];
}

// Owns one liba52 state from a52_init to a52_free. a52_dynrng with a null callback turns dynamic
// range compression off, so liba52 applies no gain of its own.
struct Liba52 {
    a52_state_t* st = a52_init(0);
    Liba52() { a52_dynrng(st, nullptr, nullptr); }
    ~Liba52() { a52_free(st); }
};

// Parses one frame's blocks with our core step by step and checks them
// against liba52 after each block. Returns the number of mismatching bins.
struct BlockCompare {
    // bins counts every compared position. Exponent and bap mismatches are counted apart, so a
    // failure shows which stage diverged.
    long bins = 0, expMismatch = 0, bapMismatch = 0;
    std::string first;

    // Formats only the first mismatch, for the failure message; later ones are still counted in
    // check but not described.
    void note(const char* what, int frame, int block, int ch, int bin, int ours, int theirs) {
        if (first.empty()) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s frame %d block %d ch %d bin %d: ours %d liba52 %d", what, frame, block,
                          ch, bin, ours, theirs);
            first = buf;
        }
    }

    // Walks the bins each side decoded in the current block: the full-bandwidth channels up to
    // their endmant, the coupling row from cplstrtmant to cplendmant when coupling is in use, and
    // the seven LFE bins when lfeon is set. In messages the coupling row is reported as channel 5
    // and LFE as channel 6.
    void compare(const a52_state_t* st, int frame, int block) {
        const Ac3AudioBlock& k = audioBlock;
        for (int ch = 0; ch < bsi.nfchans; ++ch)
            for (int bin = 0; bin < k.endmant[ch]; ++bin)
                check(k.exponent[ch][bin], st->fbw_expbap[ch].exp[bin], k.bap[ch][bin], st->fbw_expbap[ch].bap[bin],
                      frame, block, ch, bin);
        if (k.cplinu)
            for (int bin = k.cplstrtmant; bin < k.cplendmant; ++bin)
                check(k.exponent[kCouplingRow][bin], st->cpl_expbap.exp[bin], k.bap[kCouplingRow][bin],
                      st->cpl_expbap.bap[bin], frame, block, 5, bin);
        if (bsi.lfeon)
            for (int bin = 0; bin < 7; ++bin)
                check(k.lfeExponent[bin], st->lfe_expbap.exp[bin], k.lfeBap[bin], st->lfe_expbap.bap[bin], frame, block,
                      6, bin);
    }

    void check(int e, int e52, int b, int b52, int frame, int block, int ch, int bin) {
        ++bins;
        if (e != e52) {
            ++expMismatch;
            note("exponent", frame, block, ch, bin, e, e52);
        }
        if (liba52Bap(b) != b52) {
            ++bapMismatch;
            note("bap", frame, block, ch, bin, b, b52);
        }
    }
};

// Runs one accepted frame (bit reader at the bsi) through the core's
// steps, calling after(block) after each block's mantissas and rematrixing.
template <typename After>
bool decodeBlocks(After after) {
    // The bit reader must stand where findSyncFrame left it, at the bsi. Every coefficient row is
    // cleared before each block, so bins a block leaves unwritten read as zero. The steps run in
    // the order each one needs the one before it: side information, then exponents, then
    // allocation from the exponents, then mantissas from the baps.
    parseBsi(&bsi);
    for (int b = 0; b < 6; ++b) {
        for (auto& row : coefficients) std::memset(row, 0, sizeof row);
        audioBlock.blockIndex = static_cast<uint16_t>(b);
        parseAudioBlock(&bsi, &audioBlock);
        // A frame error ends the frame at once, and after() is not called for that block. The
        // later steps would otherwise work on side information that was never set.
        if (frameError) return false;
        decodeExponents(&bsi, &audioBlock);
        if (frameError) return false;
        computeBitAllocation(syncInfo.fscod, &bsi, &audioBlock);
        unpackMantissas(&bsi, &audioBlock, coefficients);
        if (frameError) return false;
        if (bsi.acmod == 2) rematrix(&audioBlock, coefficients);
        if (!after(b)) return false;
    }
    return true;
}

// For each rate and size code both sides read the same header. a52_syncinfo answers in bytes and
// bits per second, ours in 16-bit words and kbit/s, hence the factors 2 and 1000.
TEST(Liba52Oracle, FrameSizeAndRateOfEveryCodeAgreeWithSyncinfo) {
    for (int fscod = 0; fscod < 3; ++fscod) {
        for (int code = 0; code < 38; ++code) {
            // syncword, crc1, fscod/frmsizecod, bsid 8, acmod 2
            uint8_t h[8] = {0x0B, 0x77, 0, 0, static_cast<uint8_t>(fscod << 6 | code), 0x40, 0x40, 0};
            int flags = 0, rate = 0, bitrate = 0;
            const int bytes = a52_syncinfo(h, &flags, &rate, &bitrate);
            Ac3SyncInfo si{};
            parseSyncInfo(&si, h + 2);
            EXPECT_EQ(2 * si.frameSize, bytes) << fscod << " " << code;
            EXPECT_EQ(si.sampleRate, rate);
            EXPECT_EQ(si.bitRate * 1000, bitrate);
        }
    }
}

// Both parsers walk each stream in step. Where liba52 finds no frame, ours must reject too. Where
// it finds one, both must agree on length and rates; after each of our blocks liba52 decodes the
// same block, and the exponent and bap rows are compared bin by bin.
TEST(Liba52Oracle, CorpusSyncinfoExponentsAndBitAllocationAgreeBlockByBlock) {
    const auto streams = corpusStreams();
    if (!std::getenv("QUINTARO_MEDIA")) GTEST_SKIP() << "QUINTARO_MEDIA not set";
    ASSERT_GE(streams.size(), 10u) << "AC-3 streams missing from the corpus";
    for (const auto& path : streams) {
        SCOPED_TRACE(path.filename().string());
        std::vector<uint8_t> data = readFile(path);
        // Eight zero bytes of slack, so that reads just past the last frame stay inside the
        // buffer; the loop bound and *len leave them out again.
        data.resize(data.size() + 8, 0);
        Liba52 ref;
        ac3DecoderInit();
        BlockCompare cmp;
        size_t pos = 0;
        int frames = 0;
        long endsOutside = 0;
        while (pos + 7 < data.size() - 8) {
            int flags = 0, rate = 0, bitrate = 0;
            const int len52 = a52_syncinfo(&data[pos], &flags, &rate, &bitrate);
            uint32_t len = static_cast<uint32_t>(data.size() - 8 - pos);
            const int ok = findSyncFrame(&syncInfo, &data[pos], &len);
            // No frame by liba52's reckoning: ours must reject too. The scan then moves on by one
            // byte rather than by *len, so that both parsers look at every offset.
            if (len52 == 0) {
                ASSERT_EQ(ok, 0) << "at " << pos;
                ++pos;
                continue;
            }
            ASSERT_EQ(ok, 1) << "frame at " << pos << " rejected";
            ASSERT_EQ(len, static_cast<uint32_t>(len52));
            EXPECT_EQ(syncInfo.sampleRate, rate);
            EXPECT_EQ(syncInfo.bitRate * 1000, bitrate);
            int f52 = flags;
            float level = 1.0f;
            // a52_frame gets the flags a52_syncinfo reported, so liba52 keeps the stream's own
            // layout, with level 1 and no bias.
            ASSERT_EQ(a52_frame(ref.st, &data[pos], &f52, &level, 0), 0);
            const bool good = decodeBlocks([&](int b) {
                EXPECT_EQ(a52_block(ref.st), 0);
                cmp.compare(ref.st, frames, b);
                // A block after which fewer than 16 bits remain is counted; none may occur on the
                // corpus.
                if (bitsRemaining() < 16) ++endsOutside;
                return true;
            });
            EXPECT_TRUE(good) << "frame " << frames << " raised frameError";
            // acmod must equal the channel bits of liba52's flags, and lfeon must match its LFE
            // bit.
            EXPECT_EQ(bsi.acmod, flags & A52_CHANNEL_MASK) << "frame " << frames;
            EXPECT_EQ(bsi.lfeon != 0, (flags & A52_LFE) != 0);
            pos += len52;
            ++frames;
        }
        EXPECT_GT(frames, 10);
        EXPECT_EQ(endsOutside, 0);
        EXPECT_EQ(cmp.expMismatch, 0) << cmp.first;
        EXPECT_EQ(cmp.bapMismatch, 0) << cmp.first;
        std::printf("  %-34s %5d frames  %9ld bins: exponents and baps agree\n", path.filename().string().c_str(),
                    frames, cmp.bins);
    }
}

// Random but valid side information, far beyond what encoders use: every
// bit-allocation code, deltas, coupling ranges and leaks, LFE, all rates.
struct RandomFrames {
    // Fixed seed: every run draws the same frames, so a failure reproduces.
    std::mt19937 rng{20261215};
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // Exponent groups of a random walk kept inside 0 ... 24.
    void walk(int start, int ngrps, uint16_t* groups) {
        // Each group packs three deltas in -2 ... 2 as (d0 + 2) * 25 + (d1 + 2) * 5 + (d2 + 2), a
        // value in 0 ... 124; for example, deltas -1, 0, 2 give 25 + 10 + 4 = 39. The running
        // exponent e carries over from one group to the next.
        int e = start;
        for (int g = 0; g < ngrps; ++g) {
            int d[3];
            for (int& x : d) {
                // Each delta is clamped so that e stays in 0 ... 24: at e = 1 the delta is at
                // least -1, and at e = 23 it is at most 1.
                int lo = std::max(-2, -e), hi = std::min(2, 24 - e);
                x = pick(lo, hi);
                e += x;
            }
            groups[g] = static_cast<uint16_t>((d[0] + 2) * 25 + (d[1] + 2) * 5 + (d[2] + 2));
        }
    }

    // Segments stay below band 49: liba52 rejects a segment that reaches the
    // last band, which the bit stream allows (and the core accepts).
    void deltas(uint16_t& nseg, uint16_t* offst, uint16_t* len, uint16_t* ba) {
        // nseg is one less than the segment count, since the loop draws nseg + 1 segments, 1 to 8.
        nseg = static_cast<uint16_t>(pick(0, 7));
        int band = 0;
        for (int s = 0; s <= nseg; ++s) {
            // band adds up the offsets and lengths: with band at 45, the next offset is at most 4,
            // and the length after it is at most 49 minus the new band.
            offst[s] = static_cast<uint16_t>(pick(0, std::min(31, 49 - band)));
            band += offst[s];
            len[s] = static_cast<uint16_t>(pick(0, std::min(15, 49 - band)));
            band += len[s];
            ba[s] = static_cast<uint16_t>(pick(0, 7));
        }
    }

    // Always frmsizecod 37, the largest size at each rate. Mantissas that still do not fit make
    // writeFrame throw, and the test then draws again.
    test::FrameDescription frame() {
        test::FrameDescription d;
        d.fscod = pick(0, 2);
        d.frmsizecod = 37;
        d.bsi.bsid = 8;
        d.bsi.acmod = static_cast<uint16_t>(pick(0, 7));
        d.bsi.lfeon = static_cast<uint16_t>(pick(0, 1));
        static const int kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
        const int n = kChannels[d.bsi.acmod];
        // Coupling needs two programme channels (not dual mono); its layout
        // and the coupled channels are sent once, in block 0.
        const bool coupling = d.bsi.acmod >= 2 && pick(0, 1);
        int begf = 0, endf = 0;
        uint16_t incpl[5] = {};
        if (coupling) {
            begf = pick(0, 15);
            // endf may sit up to two below begf. Coupling then spans 36 + 12 * (endf - begf) bins;
            // for example, begf 5 and endf 3 give 12, which is still positive.
            endf = pick(std::max(0, begf - 2), 15);
            // Channels 0 and 1 are always coupled; further ones are coupled at random.
            for (int ch = 0; ch < n; ++ch) incpl[ch] = static_cast<uint16_t>(ch < 2 ? 1 : pick(0, 1));
        }
        for (int b = 0; b < 6; ++b) {
            Ac3AudioBlock k{};
            // Block 0 must send new exponents. A later block does so one time in three; otherwise
            // its strategies are 0 and the previous exponents stay.
            const bool fresh = b == 0 || pick(0, 2) == 0;
            for (int ch = 0; ch < n; ++ch) {
                k.blksw[ch] = static_cast<uint16_t>(pick(0, 1));
                k.dithflag[ch] = 0;
            }
            // The coupling strategy is sent only in block 0; the remaining blocks keep its layout.
            k.cplstre = b == 0;
            k.cplinu = coupling;
            if (coupling) {
                for (int ch = 0; ch < n; ++ch) k.chincpl[ch] = incpl[ch];
                k.phsflginu = static_cast<uint16_t>(pick(0, 1));
                k.cplbegf = static_cast<uint16_t>(begf);
                k.cplendf = static_cast<uint16_t>(endf);
                for (int s = 1; s < 18; ++s) k.cplbndstrc[s] = static_cast<uint16_t>(pick(0, 1));
                for (int ch = 0; ch < n; ++ch) {
                    // Block 0 must send coordinates for each coupled channel; later blocks may
                    // keep them.
                    k.cplcoe[ch] = b == 0 ? 1 : static_cast<uint16_t>(pick(0, 1));
                    k.mstrcplco[ch] = static_cast<uint16_t>(pick(0, 3));
                    for (int bnd = 0; bnd < 18; ++bnd) {
                        k.cplcoexp[ch][bnd] = static_cast<uint16_t>(pick(0, 15));
                        k.cplcomant[ch][bnd] = static_cast<uint16_t>(pick(0, 15));
                    }
                }
                for (int bnd = 0; bnd < 18; ++bnd) k.phsflg[bnd] = static_cast<uint16_t>(pick(0, 1));
                k.cplexpstr = fresh ? static_cast<uint16_t>(pick(1, 3)) : 0;
                if (k.cplexpstr) {
                    k.cplabsexp = static_cast<uint16_t>(pick(0, 12));
                    // Groups of 3, 6 or 12 bins for strategy 1, 2 or 3. For example, begf 2 and
                    // endf 4 give 60 bins: 20 groups at strategy 1, or 5 at strategy 3.
                    const int ngrps = (36 + 12 * (endf - begf)) / (3 << (k.cplexpstr - 1));
                    walk(2 * k.cplabsexp, ngrps, k.cplexps);
                }
            }
            if (d.bsi.acmod == 2) {
                k.rematstr = static_cast<uint16_t>(pick(0, 1));
                for (auto& f : k.rematflg) f = static_cast<uint16_t>(pick(0, 1));
            }
            for (int ch = 0; ch < n; ++ch) {
                k.chexpstr[ch] = fresh ? static_cast<uint16_t>(pick(1, 3)) : 0;
                if (!k.chexpstr[ch]) continue;
                k.chbwcod[ch] = static_cast<uint16_t>(pick(0, 60));
                const bool coupled = coupling && k.chincpl[ch];
                // A coupled channel's bins end where coupling begins, at 37 + 12 * begf. An
                // uncoupled one ends at 3 * chbwcod + 73, so chbwcod 60 gives 253.
                const int endmant = coupled ? 37 + 12 * begf : 3 * k.chbwcod[ch] + 73;
                const int g3 = 3 << (k.chexpstr[ch] - 1);
                k.exps[ch][0] = static_cast<uint16_t>(pick(0, 15));
                // The first exponent is absolute, and the other endmant - 1 bins go into groups of
                // g3, rounded up. For example, endmant 73 gives 24 groups at strategy 1 and 6 at
                // strategy 3.
                walk(k.exps[ch][0], (endmant + g3 - 4) / g3, &k.exps[ch][1]);
            }
            if (d.bsi.lfeon) {
                k.lfeexpstr = fresh ? 1 : 0;
                k.lfeexps[0] = static_cast<uint16_t>(pick(0, 15));
                walk(k.lfeexps[0], 2, &k.lfeexps[1]);
            }
            // Block 0 must carry the bit-allocation parameters, the SNR offsets and the leak
            // values; later blocks send each set one time in four.
            k.baie = b == 0 || pick(0, 3) == 0;
            k.sdcycod = static_cast<uint16_t>(pick(0, 3));
            k.fdcycod = static_cast<uint16_t>(pick(0, 3));
            k.sgaincod = static_cast<uint16_t>(pick(0, 3));
            k.dbpbcod = static_cast<uint16_t>(pick(0, 3));
            k.floorcod = static_cast<uint16_t>(pick(0, 7));
            k.snroffste = b == 0 || pick(0, 3) == 0;
            k.csnroffst = static_cast<uint16_t>(pick(0, 40));
            k.cplfsnroffst = static_cast<uint16_t>(pick(0, 15));
            k.cplfgaincod = static_cast<uint16_t>(pick(0, 7));
            for (int ch = 0; ch < n; ++ch) {
                k.fsnroffst[ch] = static_cast<uint16_t>(pick(0, 15));
                k.fgaincod[ch] = static_cast<uint16_t>(pick(0, 7));
            }
            k.lfefsnroffst = static_cast<uint16_t>(pick(0, 15));
            k.lfefgaincod = static_cast<uint16_t>(pick(0, 7));
            k.cplleake = b == 0 || pick(0, 3) == 0;
            k.cplfleak = static_cast<uint16_t>(pick(0, 7));
            k.cplsleak = static_cast<uint16_t>(pick(0, 7));
            // Delta bit allocation appears in about one block in three. Block 0 draws only 1 or 2,
            // while later blocks may also draw 0.
            k.deltbaie = static_cast<uint16_t>(pick(0, 2) == 0);
            if (k.deltbaie) {
                k.cpldeltbae = static_cast<uint16_t>(pick(b == 0 ? 1 : 0, 2));
                deltas(k.cpldeltnseg, k.cpldeltoffst, k.cpldeltlen, k.cpldeltba);
                for (int ch = 0; ch < n; ++ch) {
                    k.deltbae[ch] = static_cast<uint16_t>(pick(b == 0 ? 1 : 0, 2));
                    deltas(k.deltnseg[ch], k.deltoffst[ch], k.deltlen[ch], k.deltba[ch]);
                }
            }
            d.blocks[b] = k;
        }
        return d;
    }
};

// 400 draws. Frames too large to write are skipped, and at least 300 must reach the comparison.
TEST(Liba52Oracle, RandomSideInformationGivesTheSameExponentsAndBaps) {
    RandomFrames gen;
    BlockCompare cmp;
    int frames = 0;
    for (int i = 0; i < 400; ++i) {
        test::FrameDescription d = gen.frame();
        std::vector<uint8_t> f;
        try {
            f = test::writeFrame(d);
        } catch (const std::exception&) {
            continue;  // too many mantissa bits for the frame: draw again
        }
        f.resize(f.size() + 8, 0);
        SCOPED_TRACE(::testing::Message() << "frame " << i << " acmod " << d.bsi.acmod << " fscod " << d.fscod);
        // Each frame from a clean state on both sides: liba52 lets delta
        // segments of one frame live on into the next.
        Liba52 ref;
        ac3DecoderInit();
        uint32_t len = static_cast<uint32_t>(f.size() - 8);
        ASSERT_EQ(findSyncFrame(&syncInfo, f.data(), &len), 1);
        int flags = 0, rate = 0, bitrate = 0;
        ASSERT_GT(a52_syncinfo(f.data(), &flags, &rate, &bitrate), 0);
        float level = 1.0f;
        ASSERT_EQ(a52_frame(ref.st, f.data(), &flags, &level, 0), 0);
        const bool good = decodeBlocks([&](int b) {
            EXPECT_EQ(a52_block(ref.st), 0);
            cmp.compare(ref.st, i, b);
            return true;
        });
        EXPECT_TRUE(good);
        ++frames;
    }
    EXPECT_GT(frames, 300);
    EXPECT_EQ(cmp.expMismatch, 0) << cmp.first;
    EXPECT_EQ(cmp.bapMismatch, 0) << cmp.first;
    std::printf("  %d random frames, %ld bins: exponents and baps agree\n", frames, cmp.bins);
}

// Clears every dithflag of every frame (and fixes the CRCs): liba52 has its
// own dither generator, so dithered bins could not be compared.
std::vector<uint8_t> withoutDither(std::vector<uint8_t> data) {
    // Each block's dithflag bits follow its nfchans blksw bits, so their positions are taken from
    // the bit reader before the block is parsed. Each block is parsed in full to reach the next
    // one's start. The flags are cleared only after all six blocks, and then the frame's CRC is
    // repaired.
    ac3DecoderInit();
    size_t pos = 0;
    while (pos + 8 < data.size()) {
        uint32_t len = static_cast<uint32_t>(data.size() - pos);
        if (!findSyncFrame(&syncInfo, &data[pos], &len)) {
            // *len is what the scan may drop; when it is 0, one byte is skipped so the loop still
            // advances.
            pos += len ? len : 1;
            continue;
        }
        uint8_t* frame = &data[pos];
        parseBsi(&bsi);
        std::vector<size_t> flagBits;
        for (int b = 0; b < 6; ++b) {
            // Bit offset from the frame start: the bytes the reader has fetched times 8, less the
            // bits still unused.
            const size_t at = static_cast<size_t>(bitReader.next - frame) * 8 - bitReader.bitsLeft;
            for (int ch = 0; ch < bsi.nfchans; ++ch) flagBits.push_back(at + bsi.nfchans + ch);
            audioBlock.blockIndex = static_cast<uint16_t>(b);
            parseAudioBlock(&bsi, &audioBlock);
            decodeExponents(&bsi, &audioBlock);
            computeBitAllocation(syncInfo.fscod, &bsi, &audioBlock);
            unpackMantissas(&bsi, &audioBlock, coefficients);
        }
        // Bits are numbered MSB first: bit 77 is in byte 9, with mask 0x80 >> 5 = 0x04.
        for (size_t bit : flagBits) frame[bit / 8] &= static_cast<uint8_t>(~(0x80 >> (bit % 8)));
        std::vector<uint8_t> f(frame, frame + len);
        test::fixCrc(f);
        std::copy(f.begin(), f.end(), frame);
        pos += len;
    }
    return data;
}

// Fits by least squares the gain g that scales ours onto the reference, then returns the
// reference's energy over the residual's, in dB. The 1e-30 floor keeps an exact match finite.
// All-zero ours gives g = 0, so the residual equals the reference and the result is 0 dB.
double blockSnr(const std::vector<double>& ref, const std::vector<double>& ours) {
    double rr = 0, ro = 0, oo = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        rr += ref[i] * ref[i];
        ro += ref[i] * ours[i];
        oo += ours[i] * ours[i];
    }
    const double g = oo > 0 ? ro / oo : 0;
    double noise = 0;
    for (size_t i = 0; i < ref.size(); ++i) noise += (ref[i] - g * ours[i]) * (ref[i] - g * ours[i]);
    return 10 * std::log10(rr / std::max(noise, 1e-30));
}

// Through a double-precision transform, each channel's coefficient rows
// (mantissas, decoupling, rematrixing) give liba52's output for that channel.
TEST(Liba52Oracle, CorpusChannelsMatchLiba52ThroughAnExactTransform) {
    const auto streams = corpusStreams();
    if (!std::getenv("QUINTARO_MEDIA")) GTEST_SKIP() << "QUINTARO_MEDIA not set";
    ASSERT_GE(streams.size(), 10u);
    for (const auto& path : streams) {
        SCOPED_TRACE(path.filename().string());
        std::vector<uint8_t> data = withoutDither(readFile(path));
        data.resize(data.size() + 8, 0);
        Liba52 ref;
        ac3DecoderInit();
        // The second half of each channel's previous transform, added to the next block's first
        // half; there are five rows for at most five full-bandwidth channels.
        double delayRows[5][256] = {};
        std::vector<double> snrs;
        size_t pos = 0;
        int frames = 0;
        while (pos + 7 < data.size() - 8 && frames < 80) {
            int flags = 0, rate = 0, bitrate = 0;
            const int len52 = a52_syncinfo(&data[pos], &flags, &rate, &bitrate);
            if (!len52) {
                ++pos;
                continue;
            }
            uint32_t len = static_cast<uint32_t>(data.size() - 8 - pos);
            ASSERT_EQ(findSyncFrame(&syncInfo, &data[pos], &len), 1);
            int f52 = flags & A52_CHANNEL_MASK;  // no fold-down, no LFE
            float level = 1.0f;
            ASSERT_EQ(a52_frame(ref.st, &data[pos], &f52, &level, 0), 0);
            const bool good = decodeBlocks([&](int) {
                EXPECT_EQ(a52_block(ref.st), 0);
                const float* samples = a52_samples(ref.st);
                for (int ch = 0; ch < bsi.nfchans; ++ch) {
                    // blksw picks the pair of short transforms or the long one; both give the 512
                    // values used here, the first half overlapped with the delay row and the
                    // second half kept for the next block.
                    const std::vector<double> x = audioBlock.blksw[ch] ? testing::floatImdct256(coefficients[ch])
                                                                       : testing::floatImdct512(coefficients[ch]);
                    std::vector<double> ours(256), theirs(256);
                    double energy = 0;
                    for (int n = 0; n < 256; ++n) {
                        ours[n] = 2 * (x[n] + delayRows[ch][n]);
                        delayRows[ch][n] = x[256 + n];
                        // liba52's samples hold 256 values per channel, with channel ch starting
                        // at 256 * ch.
                        theirs[n] = samples[256 * ch + n];
                        energy += theirs[n] * theirs[n];
                    }
                    // Skip the onset frame and blocks below -60 dB full scale: there
                    // the 16-bit rows keep only a few bits of a tiny signal.
                    if (frames > 0 && energy / 256 > 1e-6) snrs.push_back(blockSnr(theirs, ours));
                }
                return true;
            });
            ASSERT_TRUE(good);
            pos += len52;
            ++frames;
        }
        ASSERT_FALSE(snrs.empty());
        std::sort(snrs.begin(), snrs.end());
        // Sorted ascending: the median is at the middle, and the worst block comes first.
        const double median = snrs[snrs.size() / 2], worst = snrs.front();
        std::printf("  %-34s channel blocks %5zu  median %6.1f dB  worst %6.1f dB\n", path.filename().string().c_str(),
                    snrs.size(), median, worst);
        // Measured on the corpus: medians 42 ... 53 dB, worst blocks 37.7 dB and
        // up; the 16-bit rows (coupled bins most) set that floor, a wrong
        // mantissa, coordinate or rematrix step falls far below it.
        EXPECT_GT(median, 38.0);
        EXPECT_GT(worst, 34.0);
    }
}

}  // namespace
}  // namespace ac3
