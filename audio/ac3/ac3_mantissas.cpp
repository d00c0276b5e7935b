/*
 * Turns each block's quantised mantissas into scaled 16-bit rows. A bap of 0 gives dither or zero;
 * baps 1, 2 and 4 share one code among three, three or two mantissas, with a partly used code kept
 * in mantissaGroups across calls; baps 3 and 5 are single codes into symmetric levels; bap 6 and
 * up are left-justified signed fields. unpackMantissas runs a BlockUnpacker over the channels,
 * reads the coupling mantissas at most once and then the LFE, commits the dither state and error,
 * and only then decouples. buildMantissaGroupTables must run before any decoding, and
 * resetMantissaGroups at each block start; getMantissa is the same decode through getBits and
 * frameError.
 */
#include "audio/ac3/ac3_mantissas.h"

#include <algorithm>
#include <cstring>

#include "audio/ac3/ac3_bit_cursor.h"
#include "audio/ac3/ac3_bit_reader.h"
#include "audio/ac3/ac3_coupling.h"
#include "audio/ac3/ac3_dither.h"

namespace ac3 {

MantissaGroupTables mantissaGroupTables;
// One state per grouped kind, reset only at block start, so a code begun in one channel finishes
// in the next channel or in the coupling or LFE reads.
MantissaGroupState mantissaGroups[3];

namespace {

// Symmetric quantiser levels k/L in Q15, truncated toward zero.
constexpr int16_t kLevels3[3] = {-21845, 0, 21845};
constexpr int16_t kLevels5[5] = {-26214, -13107, 0, 13107, 26214};
constexpr int16_t kLevels7[7] = {-28086, -18724, -9362, 0, 9362, 18724, 28086};
constexpr int16_t kLevels11[11] = {-29789, -23831, -17873, -11915, -5957, 0, 5957, 11915, 17873, 23831, 29789};
constexpr int16_t kLevels15[15] = {-30583, -26214, -21845, -17476, -13107, -8738, -4369, 0,
                                   4369,   8738,   13107,  17476,  21845,  26214, 30583};

// Bits of the asymmetric mantissas, bap 6 ... 15.
constexpr int kAsymmetricBits[16] = {0, 0, 0, 0, 0, 0, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16};

// codeBits is the width of a code, maxCode the last valid one (3^3, 5^3 and 11^2 combinations less
// one), perCode the mantissas per code, and levels the quantiser table.
struct GroupKind {
    int codeBits;
    int maxCode;
    int perCode;
    const int16_t* levels;
};
constexpr GroupKind kGroupKinds[3] = {
    {5, 26, 3, kLevels3},
    {7, 124, 3, kLevels5},
    {7, 120, 2, kLevels11},
};

// A new code is read only once every mantissa of the last one is used; an invalid code sets
// frameError and returns 0 with index unchanged, so the next call reads another code.
[[gnu::always_inline]] inline int groupedMantissa(int kind) {
    const GroupKind& k = kGroupKinds[kind];
    MantissaGroupState& g = mantissaGroups[kind];
    if (g.index >= k.perCode) {
        const int code = getBits(k.codeBits);
        if (code > k.maxCode) {
            frameError = 1;
            return 0;
        }
        g.entry = kind == 0   ? mantissaGroupTables.bap1[code]
                  : kind == 1 ? mantissaGroupTables.bap2[code]
                              : mantissaGroupTables.bap4[code];
        g.index = 0;
    }
    // For kind 1, code 124 gives the digits {4, 4, 4}: three calls that each return 26214.
    return k.levels[g.entry[g.index++]];
}

}  // namespace

// Splits each code into base-3, base-5 or base-11 digits, most significant first: bap1 code 26
// gives {2, 2, 2}, bap2 code 7 gives {0, 1, 2}, bap4 code 120 gives {10, 10}.
void buildMantissaGroupTables() {
    MantissaGroupTables& t = mantissaGroupTables;
    for (int v = 0; v < 27; ++v) {
        t.bap1[v][0] = static_cast<uint8_t>(v / 9);
        t.bap1[v][1] = static_cast<uint8_t>((v % 9) / 3);
        t.bap1[v][2] = static_cast<uint8_t>(v % 3);
    }
    for (int v = 0; v < 125; ++v) {
        t.bap2[v][0] = static_cast<uint8_t>(v / 25);
        t.bap2[v][1] = static_cast<uint8_t>((v % 25) / 5);
        t.bap2[v][2] = static_cast<uint8_t>(v % 5);
    }
    for (int v = 0; v < 121; ++v) {
        t.bap4[v][0] = static_cast<uint8_t>(v / 11);
        t.bap4[v][1] = static_cast<uint8_t>(v % 11);
    }
}

void resetMantissaGroups() {
    for (MantissaGroupState& g : mantissaGroups) {
        g.entry = nullptr;
        // 3 is at least every perCode (3, 3, 2), so the first use reads a code before entry is
        // dereferenced.
        g.index = 3;
    }
}

int getMantissa(int bap, int dithflag) {
    switch (bap) {
        case 0: return dithflag ? ditherValue() : 0;
        case 1: return groupedMantissa(0);
        case 2: return groupedMantissa(1);
        case 4: return groupedMantissa(2);
        case 3: {
            const int code = getBits(3);
            // Seven levels fit in three bits; code 7 has no level.
            if (code == 7) {
                frameError = 1;
                return 0;
            }
            return kLevels7[code];
        }
        case 5: {
            const int code = getBits(4);
            if (code == 15) {
                frameError = 1;
                return 0;
            }
            return kLevels15[code];
        }
        default: {
            const int n = kAsymmetricBits[bap & 15];
            // The n bits fill the top of a 16-bit word, a signed Q15 value: bap 6 (n = 5) code 16
            // gives 0x8000 = -32768, and code 1 gives 2048.
            return static_cast<int16_t>(static_cast<uint16_t>(getBits(n) << (16 - n)));
        }
    }
}

namespace {

// The unpack of one block with the bit reader, the dither generator and the
// error flag in locals, handed back to the shared state once at the end. The
// group codes (rare at the rates that matter) stay in mantissaGroups, so the
// per-bin loop fits in registers.
class BlockUnpacker {
public:
    // Works on a copy of ditherState; commit copies it back, overwriting any draw made through the
    // shared state in between.
    BlockUnpacker() : dither_(ditherState) {}

    void commit() {
        bits_.commit();
        ditherState = dither_;
        if (error_) frameError = 1;
    }

    // One channel's bins into row; returns the largest magnitude.
    int channel(const int16_t* bap, const int16_t* exponent, int end, bool dith, int16_t* row) {
        // The extremes start at 0, so an empty channel returns 0; values {5, -9} give hi 5, lo -9
        // and a result of 9.
        int hi = 0, lo = 0;
        int bin = 0;
        while (bin < end) {
            const int b = bap[bin];
            if (b == 0 && dith) {
                // A run of dithered bins (most of the upper bands) in one
                // call; its largest magnitude joins the extremes as a
                // positive value.
                const int n = zeroRun(bap, bin, end);
                hi = std::max(hi, ditherRun(dither_, exponent + bin, row + bin, n));
                bin += n;
                continue;
            }
            // The arithmetic shift scales by the exponent and floors negatives: 21845 >> 2 = 5461
            // and -32768 >> 3 = -4096; bap 0 without dither gives 0.
            const int c = (b == 0 ? 0 : read(b)) >> exponent[bin];
            hi = std::max(hi, c);
            lo = std::min(lo, c);
            row[bin] = static_cast<int16_t>(c);
            ++bin;
        }
        return std::max(hi, -lo);
    }

    // Raw values without dither (coupling channel, LFE).
    [[gnu::always_inline]] int plain(int b) { return b == 0 ? 0 : read(b); }

private:
    // Zero baps from bin on (at least one), four at a time.
    static int zeroRun(const int16_t* bap, int bin, int end) {
        // n starts at 1 because the caller has seen bap[bin] == 0. Four baps are compared as one
        // 64-bit word only while all four lie before end; after that a per-bin scan ends the run,
        // so zeros at bin .. bin+4 followed by a 3 give n = 5.
        int n = 1;
        for (;;) {
            if (bin + n + 4 <= end) {
                uint64_t v;
                std::memcpy(&v, bap + bin + n, sizeof v);
                if (v == 0) {
                    n += 4;
                    continue;
                }
            }
            while (bin + n < end && bap[bin + n] == 0) ++n;
            return n;
        }
    }

    // Same as groupedMantissa, but it reads through the local cursor and sets error_ instead of
    // frameError.
    [[gnu::always_inline]] int grouped(int kind) {
        const GroupKind& k = kGroupKinds[kind];
        MantissaGroupState& g = mantissaGroups[kind];
        if (g.index >= k.perCode) {
            const int code = static_cast<int>(bits_.get(k.codeBits));
            if (code > k.maxCode) {
                error_ = true;
                return 0;
            }
            g.entry = kind == 0   ? mantissaGroupTables.bap1[code]
                      : kind == 1 ? mantissaGroupTables.bap2[code]
                                  : mantissaGroupTables.bap4[code];
            g.index = 0;
        }
        return k.levels[g.entry[g.index++]];
    }

    // bap 1 ... 15.
    [[gnu::always_inline]] int read(int b) {
        // Callers pass b from 1 to 15, so the switch's default case is bap 5.
        if (b >= 6) {
            const int n = kAsymmetricBits[b & 15];
            return static_cast<int16_t>(static_cast<uint16_t>(bits_.get(n) << (16 - n)));
        }
        switch (b) {
            case 1: return grouped(0);
            case 2: return grouped(1);
            case 4: return grouped(2);
            case 3: {
                const int code = static_cast<int>(bits_.get(3));
                if (code == 7) {
                    error_ = true;
                    return 0;
                }
                return kLevels7[code];
            }
            default: {
                const int code = static_cast<int>(bits_.get(4));
                if (code == 15) {
                    error_ = true;
                    return 0;
                }
                return kLevels15[code];
            }
        }
    }

    BitCursor bits_;
    uint32_t dither_;
    bool error_ = false;
};

}  // namespace

void unpackMantissas(const Ac3Bsi* bsi, Ac3AudioBlock* blk, int16_t rows[6][256]) {
    // Classes restart at 0 and the group state is reset before this block's first read.
    for (int16_t& c : blk->headroomClass) c = 0;
    resetMantissaGroups();

    BlockUnpacker u;
    bool couplingRead = false;
    for (int ch = 0; ch < bsi->nfchans; ++ch) {
        // The class depends only on the largest magnitude.
        const int peak = u.channel(blk->bap[ch], blk->exponent[ch], blk->endmant[ch], blk->dithflag[ch] != 0, rows[ch]);
        updateHeadroomClass(blk->headroomClass[ch], peak);
        // Coupling mantissas follow the first coupled channel in the stream and are read once,
        // unscaled and undithered, into cplmant.
        if (blk->cplinu && blk->chincpl[ch] && !couplingRead) {
            const int16_t* bap = blk->bap[kCouplingRow];
            for (int bin = blk->cplstrtmant; bin < blk->cplendmant; ++bin)
                blk->cplmant[bin] = static_cast<int16_t>(u.plain(bap[bin]));
            couplingRead = true;
        }
    }
    // The LFE follows in the stream; it takes no dither, so it is read
    // before the decoupling draws its dither.
    int lfe[7] = {};
    if (bsi->lfeon)
        for (int bin = 0; bin < 7; ++bin) lfe[bin] = u.plain(blk->lfeBap[bin]) >> blk->lfeExponent[bin];
    // Commit must come before decoupleChannel, so that its dither draws continue from this block's
    // final generator state.
    u.commit();
    if (blk->cplinu) {
        for (int ch = 0; ch < bsi->nfchans; ++ch)
            if (blk->chincpl[ch]) decoupleChannel(rows[ch], bsi, blk, ch);
    }
    if (bsi->lfeon) {
        for (int bin = 0; bin < 7; ++bin) {
            // The LFE values reach headroomClass[5] and their row only after decoupling.
            updateHeadroomClass(blk->headroomClass[5], lfe[bin]);
            rows[kLfeRow][bin] = static_cast<int16_t>(lfe[bin]);
        }
    }
}

}  // namespace ac3
