/*
 * Builds AC-3 test frames bit by bit from a FrameDescription. writeFrame writes the sync word, a
 * zero crc1, fscod and frmsizecod, and the BSI. Then, for each of six blocks, writeSideInfo emits
 * the side information. To learn how many mantissa bits follow, writeFrame re-parses those bits
 * with the decoder's parseAudioBlock, decodeExponents and computeBitAllocation on a static block,
 * then fills that count with mantissaPattern. fixCrc finally solves crc1 and computes crc2.
 * plainBlock, coupledBlock, reuseBlock and describe build descriptions, and runBlocks steps the
 * decoder's global state block by block.
 */
#include "ac3_frame_writer.h"

#include <cstring>
#include <stdexcept>

#include "audio/ac3/ac3_audio_block.h"
#include "audio/ac3/ac3_bit_allocation.h"
#include "audio/ac3/ac3_bit_reader.h"
#include "audio/ac3/ac3_bsi.h"
#include "audio/ac3/ac3_crc.h"
#include "audio/ac3/ac3_exponents.h"
#include "audio/ac3/ac3_decoder.h"
#include "audio/ac3/ac3_frame_sizes.h"
#include "audio/ac3/ac3_mantissas.h"
#include "audio/ac3/ac3_rematrix.h"
#include "audio/ac3/ac3_sync.h"

namespace ac3::test {

// Writes MSB first, appending a zero byte whenever a byte boundary is reached. For example,
// put(0x0B77, 16) yields 0x0B, 0x77.
void BitWriter::put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bitCount_ % 8));
        ++bitCount_;
    }
}

namespace {

void writeBsi(BitWriter& w, Ac3Bsi& b) {
    static const uint16_t kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
    // Sets nfchans as a side effect, which writeSideInfo and the simulated parse then use.
    b.nfchans = kChannels[b.acmod];
    w.put(b.bsid, 5);
    w.put(b.bsmod, 3);
    w.put(b.acmod, 3);
    // cmixlev goes out only for acmod 3, 5 and 7, surmixlev for acmod 4 to 7, and dsurmod only for
    // acmod 2.
    if ((b.acmod & 1) && b.acmod != 1) w.put(b.cmixlev, 2);
    if (b.acmod & 4) w.put(b.surmixlev, 2);
    if (b.acmod == 2) w.put(b.dsurmod, 2);
    w.put(b.lfeon, 1);
    w.put(b.dialnorm, 5);
    w.put(b.compre, 1);
    if (b.compre) w.put(b.compr, 8);
    w.put(b.langcode, 1);
    if (b.langcode) w.put(b.langcod, 8);
    w.put(b.audprodie, 1);
    if (b.audprodie) {
        w.put(b.mixlevel, 5);
        w.put(b.roomtyp, 2);
    }
    if (b.acmod == 0) {
        w.put(b.dialnorm2, 5);
        w.put(b.compr2e, 1);
        if (b.compr2e) w.put(b.compr2, 8);
        w.put(b.langcod2e, 1);
        if (b.langcod2e) w.put(b.langcod2, 8);
        w.put(b.audprodi2e, 1);
        if (b.audprodi2e) {
            w.put(b.mixlevel2, 5);
            w.put(b.roomtyp2, 2);
        }
    }
    w.put(b.copyrightb, 1);
    w.put(b.origbs, 1);
    w.put(b.timecod1e, 1);
    if (b.timecod1e) w.put(b.timecod1, 14);
    w.put(b.timecod2e, 1);
    if (b.timecod2e) w.put(b.timecod2, 14);
    w.put(b.addbsie, 1);
    if (b.addbsie) {
        w.put(b.addbsil, 6);
        // `addbsil` counts one less than the bytes written.
        for (int i = 0; i <= b.addbsil; ++i) w.put(b.addbsi[i], 8);
    }
}

void writeDeltas(BitWriter& w, uint16_t nseg, const uint16_t* offst, const uint16_t* len, const uint16_t* ba) {
    w.put(nseg, 3);
    // `nseg` is one less than the number of segments written.
    for (int s = 0; s <= nseg; ++s) {
        w.put(offst[s], 5);
        w.put(len[s], 4);
        w.put(ba[s], 3);
    }
}

// Writes the side information; `state` carries what earlier blocks sent.
void writeSideInfo(BitWriter& w, const Ac3Bsi& bsi, Ac3AudioBlock& k, Ac3AudioBlock& state) {
    const int n = bsi.nfchans;
    for (int ch = 0; ch < n; ++ch) w.put(k.blksw[ch], 1);
    for (int ch = 0; ch < n; ++ch) w.put(k.dithflag[ch], 1);
    w.put(k.dynrnge, 1);
    if (k.dynrnge) w.put(k.dynrng, 8);
    if (bsi.acmod == 0) {
        w.put(k.dynrng2e, 1);
        if (k.dynrng2e) w.put(k.dynrng2, 8);
    }
    w.put(k.cplstre, 1);
    if (k.cplstre) {
        // `state` keeps each sent coupling choice, so later blocks with cplstre 0 inherit it.
        state.cplinu = k.cplinu;
        w.put(k.cplinu, 1);
        if (k.cplinu) {
            for (int ch = 0; ch < n; ++ch) {
                w.put(k.chincpl[ch], 1);
                state.chincpl[ch] = k.chincpl[ch];
            }
            if (bsi.acmod == 2) w.put(k.phsflginu, 1);
            state.phsflginu = k.phsflginu;
            w.put(k.cplbegf, 4);
            w.put(k.cplendf, 4);
            state.cplbegf = k.cplbegf;
            state.cplendf = k.cplendf;
            // Each cplbndstrc bit of 1 merges a subband into the band before it. For example, begf
            // 3 and endf 11 give 11 subbands, and with no merges, 11 bands.
            state.ncplsubnd = 3 + k.cplendf - k.cplbegf;
            state.ncplbnd = state.ncplsubnd;
            for (int b = 1; b < state.ncplsubnd; ++b) {
                w.put(k.cplbndstrc[b], 1);
                state.ncplbnd -= k.cplbndstrc[b];
            }
        }
    }
    // Runs even when nothing was sent, so reuse blocks carry the inherited coupling fields into
    // the loops below. For example, begf 3 and endf 11 give bins 73 to 205.
    k.cplinu = state.cplinu;
    std::memcpy(k.chincpl, state.chincpl, sizeof k.chincpl);
    k.ncplsubnd = state.ncplsubnd;
    k.ncplbnd = state.ncplbnd;
    k.cplstrtmant = 37 + 12 * state.cplbegf;
    k.cplendmant = 73 + 12 * state.cplendf;
    if (k.cplinu) {
        for (int ch = 0; ch < n; ++ch) {
            if (!k.chincpl[ch]) continue;
            w.put(k.cplcoe[ch], 1);
            if (k.cplcoe[ch]) {
                w.put(k.mstrcplco[ch], 2);
                for (int b = 0; b < k.ncplbnd; ++b) {
                    w.put(k.cplcoexp[ch][b], 4);
                    w.put(k.cplcomant[ch][b], 4);
                }
            }
        }
        // Phase flags are written only in 2/0, when phase flags were enabled and at least one
        // channel sent new coordinates.
        if (bsi.acmod == 2 && state.phsflginu && (k.cplcoe[0] || k.cplcoe[1]))
            for (int b = 0; b < k.ncplbnd; ++b) w.put(k.phsflg[b], 1);
    }
    if (bsi.acmod == 2) {
        w.put(k.rematstr, 1);
        if (k.rematstr) {
            // The rematrix flag count is 4, or 2 when coupling starts at begf 0, or 3 when it
            // starts at begf 1 or 2.
            int count = 4;
            if (k.cplinu && state.cplbegf == 0)
                count = 2;
            else if (k.cplinu && state.cplbegf <= 2)
                count = 3;
            for (int i = 0; i < count; ++i) w.put(k.rematflg[i], 1);
        }
    }
    if (k.cplinu) {
        w.put(k.cplexpstr, 2);
        // Groups span 3, 6 or 12 bins; for example, bins 73 to 205 with strategy 1 give 132 / 3 =
        // 44 groups.
        if (k.cplexpstr) k.ncplgrps = (k.cplendmant - k.cplstrtmant) / (3 << (k.cplexpstr - 1));
    }
    for (int ch = 0; ch < n; ++ch) w.put(k.chexpstr[ch], 2);
    if (bsi.lfeon) w.put(k.lfeexpstr, 1);
    for (int ch = 0; ch < n; ++ch) {
        if (!k.chexpstr[ch]) continue;
        if (k.cplinu && k.chincpl[ch]) {
            // A coupled channel ends where coupling starts and sends no bandwidth code.
            k.endmant[ch] = k.cplstrtmant;
        } else {
            w.put(k.chbwcod[ch], 6);
            k.endmant[ch] = 3 * k.chbwcod[ch] + 73;
        }
        const int g3 = 3 << (k.chexpstr[ch] - 1);
        // For example, endmant 253 gives (253 + 3 − 4) / 3 = 84 groups with strategy 1, and (253 +
        // 12 − 4) / 12 = 21 with strategy 3.
        k.nchgrps[ch] = (k.endmant[ch] + g3 - 4) / g3;
    }
    if (k.cplinu && k.cplexpstr) {
        w.put(k.cplabsexp, 4);
        for (int g = 0; g < k.ncplgrps; ++g) w.put(k.cplexps[g], 7);
    }
    for (int ch = 0; ch < n; ++ch) {
        if (!k.chexpstr[ch]) continue;
        w.put(k.exps[ch][0], 4);
        for (int g = 1; g <= k.nchgrps[ch]; ++g)  // past 84 only for damaged bandwidths
            w.put(g < 85 ? k.exps[ch][g] : 0, 7);
        w.put(k.gainrng[ch], 2);
    }
    if (bsi.lfeon && k.lfeexpstr) {
        w.put(k.lfeexps[0], 4);
        w.put(k.lfeexps[1], 7);
        w.put(k.lfeexps[2], 7);
    }
    w.put(k.baie, 1);
    if (k.baie) {
        w.put(k.sdcycod, 2);
        w.put(k.fdcycod, 2);
        w.put(k.sgaincod, 2);
        w.put(k.dbpbcod, 2);
        w.put(k.floorcod, 3);
    }
    w.put(k.snroffste, 1);
    if (k.snroffste) {
        w.put(k.csnroffst, 6);
        if (k.cplinu) {
            w.put(k.cplfsnroffst, 4);
            w.put(k.cplfgaincod, 3);
        }
        for (int ch = 0; ch < n; ++ch) {
            w.put(k.fsnroffst[ch], 4);
            w.put(k.fgaincod[ch], 3);
        }
        if (bsi.lfeon) {
            w.put(k.lfefsnroffst, 4);
            w.put(k.lfefgaincod, 3);
        }
    }
    if (k.cplinu) {
        w.put(k.cplleake, 1);
        if (k.cplleake) {
            w.put(k.cplfleak, 3);
            w.put(k.cplsleak, 3);
        }
    }
    w.put(k.deltbaie, 1);
    if (k.deltbaie) {
        if (k.cplinu) w.put(k.cpldeltbae, 2);
        for (int ch = 0; ch < n; ++ch) w.put(k.deltbae[ch], 2);
        if (k.cplinu && k.cpldeltbae == 1) writeDeltas(w, k.cpldeltnseg, k.cpldeltoffst, k.cpldeltlen, k.cpldeltba);
        for (int ch = 0; ch < n; ++ch)
            if (k.deltbae[ch] == 1) writeDeltas(w, k.deltnseg[ch], k.deltoffst[ch], k.deltlen[ch], k.deltba[ch]);
    }
    w.put(k.skiple, 1);
    if (k.skiple) {
        w.put(k.skipl, 9);
        // The skip bytes carry a fixed filler the decoder must pass over.
        for (int i = 0; i < k.skipl; ++i) w.put(0xA5, 8);
    }
}

// Bit widths per bap. Baps 1, 2 and 4 are packed in groups and counted separately, so they hold 0
// here.
constexpr int kMantissaBits[16] = {0, 0, 0, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16};

// Bits of one block's mantissas for the baps the decoder derives.
int mantissaBitCount(const Ac3Bsi& bsi, const Ac3AudioBlock& blk) {
    int counts[16] = {};
    bool cplDone = false;
    for (int ch = 0; ch < bsi.nfchans; ++ch) {
        for (int bin = 0; bin < blk.endmant[ch]; ++bin) ++counts[blk.bap[ch][bin]];
        // Coupling-channel mantissas are counted once, with the first channel in coupling.
        if (blk.cplinu && blk.chincpl[ch] && !cplDone) {
            for (int bin = blk.cplstrtmant; bin < blk.cplendmant; ++bin) ++counts[blk.bap[kCouplingRow][bin]];
            cplDone = true;
        }
    }
    if (bsi.lfeon)
        for (int bin = 0; bin < 7; ++bin) ++counts[blk.lfeBap[bin]];
    // Three bap-1 values share 5 bits, three bap-2 values share 7, and two bap-4 values share 7,
    // each with a partial group rounded up. For example, four bap-1 mantissas take 2 groups, or 10
    // bits.
    int bits = (counts[1] + 2) / 3 * 5 + (counts[2] + 2) / 3 * 7 + (counts[4] + 1) / 2 * 7;
    for (int b = 3; b < 16; ++b)
        if (b != 4) bits += counts[b] * kMantissaBits[b];
    return bits;
}

// Solves for crc1 so that the CRC over crc1 .. end of the first 5/8 is 0.
void solveCrc1(std::vector<uint8_t>& f, size_t end) {
    // With crc1 zeroed, target is the CRC of the rest. The search treats the CRC as linear in
    // crc1: the value for crc1 = x is the XOR of basis[i] over the set bits of x. It tries all
    // 65536 values for the one whose sum equals target, and throws if none matches.
    f[2] = f[3] = 0;
    const uint16_t target = crc16Update(&f[2], static_cast<uint32_t>(end - 2));
    uint16_t basis[16];
    std::vector<uint8_t> probe(end - 2, 0);
    for (int i = 0; i < 16; ++i) {
        probe[0] = static_cast<uint8_t>((1u << i) >> 8);
        probe[1] = static_cast<uint8_t>((1u << i) & 0xFF);
        basis[i] = crc16Update(probe.data(), static_cast<uint32_t>(probe.size()));
    }
    for (uint32_t x = 0; x < 65536; ++x) {
        uint16_t v = 0;
        for (int i = 0; i < 16; ++i)
            if (x & (1u << i)) v ^= basis[i];
        if (v == target) {
            f[2] = static_cast<uint8_t>(x >> 8);
            f[3] = static_cast<uint8_t>(x & 0xFF);
            return;
        }
    }
    throw std::runtime_error("no crc1");
}

}  // namespace

void fixCrc(std::vector<uint8_t>& f) {
    const size_t words = f.size() / 2;
    // Words × 5/8 is taken as words / 2 + words / 8. For example, 384 words give 192 + 48 = 240
    // words, or 480 bytes.
    const size_t end58 = 2 * ((words >> 1) + (words >> 3));
    solveCrc1(f, end58);
    const size_t n = f.size();
    // crc2 is computed with its own two bytes zeroed and excluded, then stored high byte first.
    f[n - 2] = f[n - 1] = 0;
    const uint16_t crc2 = crc16Update(&f[end58], static_cast<uint32_t>(n - 2 - end58));
    f[n - 2] = static_cast<uint8_t>(crc2 >> 8);
    f[n - 1] = static_cast<uint8_t>(crc2 & 0xFF);
}

std::vector<uint8_t> writeFrame(FrameDescription d, const Ac3AudioBlock* prior) {
    // The frame size comes from the table for frmsizecod and fscod, in 16-bit words.
    const size_t frameBytes = 2u * kFrameSizeTable[d.frmsizecod].words[d.fscod];
    BitWriter w;
    w.put(0x0B77, 16);
    // This is the crc1 placeholder that fixCrc overwrites.
    w.put(0, 16);
    w.put(d.fscod, 2);
    w.put(d.frmsizecod, 6);
    writeBsi(w, d.bsi);

    // The decoder's own view of the blocks, to know how many mantissa bits follow.
    buildExponentGroupTable();
    Ac3AudioBlock writerState{};
    if (prior) writerState = *prior;
    // `sim` plays the decoder's block across all six blocks, so reuse blocks see what earlier
    // blocks sent.
    static Ac3AudioBlock sim;
    if (prior)
        sim = *prior;
    else
        std::memset(&sim, 0, sizeof sim);
    // The simulated parse sets frameError, so the caller's value is put back afterwards.
    const int savedError = frameError;
    for (int b = 0; b < 6; ++b) {
        Ac3AudioBlock& k = d.blocks[b];
        const size_t start = w.bitCount();
        writeSideInfo(w, d.bsi, k, writerState);
        // Parse what was written, from its first bit.
        std::vector<uint8_t> copy = w.bytes();
        // The copy is padded so the reader can run past the written bits. The partial byte is
        // skipped to reach the block's first bit.
        copy.resize(copy.size() + 8, 0);
        setBitReader(copy.data() + start / 8, copy.data() + copy.size());
        if (start % 8) getBits(static_cast<int>(start % 8));
        sim.blockIndex = static_cast<uint16_t>(b);
        frameError = 0;
        parseAudioBlock(&d.bsi, &sim);
        decodeExponents(&d.bsi, &sim);
        computeBitAllocation(d.fscod, &d.bsi, &sim);
        const int bits = mantissaBitCount(d.bsi, sim);
        for (int i = 0; i < bits; i += 16) {
            const int nb = bits - i < 16 ? bits - i : 16;
            // The top nb bits of mantissaPattern are repeated in chunks of 16 bits.
            w.put(d.mantissaPattern >> (16 - nb), nb);
        }
        for (int i = 0; i < d.trailingZeroBits[b]; ++i) w.put(0, 1);
    }
    frameError = savedError;
    // The 16 extra bits are for crc2. With `truncate` set, the excess bits are cut off by the
    // resize instead of throwing.
    if (w.bitCount() + 16 > frameBytes * 8 && !d.truncate) throw std::runtime_error("frame too small for its blocks");
    std::vector<uint8_t> f = w.bytes();
    f.resize(frameBytes, 0);
    fixCrc(f);
    return f;
}

// Uses D15 exponents to bandwidth code 60 (253 bins), all differences 0, and coupling explicitly
// sent as off.
Ac3AudioBlock plainBlock(int nfchans, int absexp, int csnroffst) {
    Ac3AudioBlock k{};
    for (int ch = 0; ch < nfchans; ++ch) {
        k.chexpstr[ch] = 1;
        k.chbwcod[ch] = 60;
        k.exps[ch][0] = static_cast<uint16_t>(absexp);
        for (int g = 1; g <= 84; ++g) k.exps[ch][g] = 62;  // differences 0, 0, 0
        k.fsnroffst[ch] = 0;
        k.fgaincod[ch] = 4;
        k.dithflag[ch] = 1;
    }
    k.baie = 1;
    k.sdcycod = 2;
    k.fdcycod = 1;
    k.sgaincod = 1;
    k.dbpbcod = 2;
    k.floorcod = 7;
    k.snroffste = 1;
    k.csnroffst = static_cast<uint16_t>(csnroffst);
    k.cplstre = 1;
    return k;
}

Ac3AudioBlock coupledBlock(int nfchans, int absexp, int csnroffst, int begf, int endf) {
    Ac3AudioBlock k = plainBlock(nfchans, absexp, csnroffst);
    k.cplinu = 1;
    k.cplbegf = static_cast<uint16_t>(begf);
    k.cplendf = static_cast<uint16_t>(endf);
    for (int ch = 0; ch < nfchans; ++ch) {
        k.chincpl[ch] = 1;
        k.cplcoe[ch] = 1;
        for (int b = 0; b < kMaxCouplingBands; ++b) {
            k.cplcoexp[ch][b] = 0;
            k.cplcomant[ch][b] = 0;  // (0 + 16) / 32 = 1/2
        }
    }
    k.cplexpstr = 1;
    // The decoder doubles this value, so absexp 8 gives a coupling start of 8.
    k.cplabsexp = static_cast<uint16_t>(absexp / 2);
    for (auto& g : k.cplexps) g = 62;
    k.cplfgaincod = 4;
    k.cplleake = 1;
    return k;
}

// Every strategy and flag is zero, so the block reuses everything, coupling included.
Ac3AudioBlock reuseBlock() { return Ac3AudioBlock{}; }

FrameDescription describe(int acmod, int lfeon, const Ac3AudioBlock& first, const Ac3AudioBlock& others) {
    FrameDescription d;
    d.bsi.bsid = 8;
    d.bsi.acmod = static_cast<uint16_t>(acmod);
    d.bsi.lfeon = static_cast<uint16_t>(lfeon);
    d.blocks[0] = first;
    for (int b = 1; b < 6; ++b) d.blocks[b] = others;
    return d;
}

// Repeats the decoder's per-block steps on its global state. Returns the block at which frameError
// was raised, 6 if all blocks passed, or −1 if no sync frame was found. `after` runs after each
// good block, and coefficients are cleared before each one.
int runBlocks(const std::vector<uint8_t>& frame, const std::function<void(int)>& after, bool init) {
    if (init) ac3DecoderInit();
    std::vector<uint8_t> f = frame;
    f.resize(f.size() + 8, 0);
    uint32_t len = static_cast<uint32_t>(frame.size());
    // `len` excludes the 8 padding bytes.
    if (!findSyncFrame(&syncInfo, f.data(), &len)) return -1;
    parseBsi(&bsi);
    for (int b = 0; b < 6; ++b) {
        audioBlock.blockIndex = static_cast<uint16_t>(b);
        for (auto& row : coefficients) std::memset(row, 0, sizeof row);
        parseAudioBlock(&bsi, &audioBlock);
        if (frameError) return b;
        decodeExponents(&bsi, &audioBlock);
        if (frameError) return b;
        computeBitAllocation(syncInfo.fscod, &bsi, &audioBlock);
        unpackMantissas(&bsi, &audioBlock, coefficients);
        if (frameError) return b;
        // Rematrixing is applied only for 2/0.
        if (bsi.acmod == 2) rematrix(&audioBlock, coefficients);
        if (after) after(b);
    }
    return 6;
}

}  // namespace ac3::test
