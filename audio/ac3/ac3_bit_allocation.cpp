/*
 * Derives bit allocation pointers for each coded row of a block: full-bandwidth channels, the
 * coupling channel and the LFE. Per row, allocateChannel runs four stages in order through the
 * shared work arrays: band sums of exponent-derived power, excitation with leaks and low-frequency
 * compensation, masking with hearing threshold and deltas, then one bap per bin by table look-up.
 * computeBitAllocation loads the shared parameters from the block's codes before any row and skips
 * rows whose inputs did not change. Rows whose exponents all lie in 0 ... 31 take look-up-table
 * paths that build no psd row.
 */
#include "audio/ac3/ac3_bit_allocation.h"

#include <algorithm>
#include <cstring>

#include "audio/ac3/ac3_tables.h"

namespace ac3 {

// These are written by computeBitAllocation before any row and read by the stages.
Ac3BitAllocationParams bitAllocationParams;
// Every row overwrites these arrays, so they hold only the last row's intermediate values.
Ac3BitAllocationWork bitAllocationWork;

namespace {

constexpr int kBands = 50;

// The result is the larger of the two values plus a table increment addressed by half their
// distance, capped at 255. Equal inputs use entry 0.
int logAdd(int a, int b) {
    const int c = a - b;
    const int address = std::min((c < 0 ? -c : c) >> 1, 255);
    return c >= 0 ? a + kLogAdd[address] : b + kLogAdd[address];
}

// For example, csnroffst 15 with fsnroffst 0 gives 0, and csnroffst 20 with fsnroffst 4 gives (80
// + 4) * 4 = 336.
int snrOffset(int csnroffst, int fsnroffst) { return ((csnroffst - 15) * 16 + fsnroffst) * 4; }

// One row's inputs: bins [start, end), its gain, starting leaks, offset, delta segments, and its
// exponent and bap rows.
struct Channel {
    int start, end, fgain, fastleak, slowleak, snroffset, deltbae, deltnseg;
    const uint16_t *deltoffst, *deltba, *deltlen;
    const int16_t* exponent;
    int16_t* bap;
};

bool exponentsBelow32(int start, int end, const int16_t* exponent);
void integrateExponents(int start, int end, const int16_t* exponent, int16_t* bndpsd);
void computeBapFromExponents(int start, int end, int snroffset, const int16_t* exponent, int16_t* mask, int16_t* bap);

void allocateChannel(int fscod, const Channel& c) {
    Ac3BitAllocationWork& w = bitAllocationWork;
    // Decoded exponents always lie in 0 ... 24; the general road stays for
    // rows that do not.
    const bool usual = exponentsBelow32(c.start, c.end, c.exponent);
    // The same test picks both the integration road and the bap road, so the two always agree.
    if (usual)
        integrateExponents(c.start, c.end, c.exponent, w.bndpsd);
    else
        integratePsd(c.start, c.end, c.exponent, w.psd, w.bndpsd);
    computeExcitation(c.start, c.end, c.fgain, c.fastleak, c.slowleak, w.bndpsd, w.excite);
    applyMaskAndDeltas(c.start, c.end, fscod, c.deltbae, c.deltnseg, c.deltoffst, c.deltba, c.deltlen, w.excite,
                       w.mask);
    if (usual)
        computeBapFromExponents(c.start, c.end, c.snroffset, c.exponent, w.mask, c.bap);
    else
        computeBap(c.start, c.end, c.snroffset, w.psd, w.mask, c.bap);
}

}  // namespace

// Below band 20: a next band exactly 256 above resets the value to 384 (bands 0 ... 6) or 320, a
// falling next band lowers it by 64, and otherwise it holds. From band 20 on it decays by 128. It
// never drops below 0.
int16_t lowComp(int a, int b0, int b1, int bin) {
    if (bin < 20) {
        if (b0 + 256 == b1)
            a = bin < 7 ? 384 : 320;
        else if (b0 > b1)
            a = std::max(a - 64, 0);
    } else {
        a = std::max(a - 128, 0);
    }
    return static_cast<int16_t>(a);
}

namespace {

// logAdd's increment by the difference a - b itself, for the differences that
// psd values of exponents 0 ... 31 can give (sums of up to 24 of them, each
// step adding at most 64): one look-up on the chain of a band's sum where
// logAdd has an absolute value, a shift and a limit before its look-up.
constexpr int kPsdMax = 3072, kPsdMin = 3072 - 128 * 31;
// kPsdMin is -896, kDiffLow is -3968 and kDiffHigh is 5504, so the table has 9473 entries.
constexpr int kDiffLow = kPsdMin - kPsdMax, kDiffHigh = kPsdMax + 64 * 24 - kPsdMin;
struct LogAddByDifference {
    uint8_t v[kDiffHigh - kDiffLow + 1];
    LogAddByDifference() {
        for (int c = kDiffLow; c <= kDiffHigh; ++c)
            v[c - kDiffLow] = static_cast<uint8_t>(kLogAdd[std::min((c < 0 ? -c : c) >> 1, 255)]);
    }
};
// Built once at static initialisation; both band integrators index it.
const LogAddByDifference kLogAddByDifference;

// Whether every exponent of [start, end) lies in 0 ... 31, four at a time.
bool exponentsBelow32(int start, int end, const int16_t* exponent) {
    // Four int16 exponents are OR-ed per 8-byte load, and each 16-bit lane keeps its upper eleven
    // bits in the final mask.
    uint64_t bits = 0;
    int bin = start;
    for (; bin + 4 <= end; bin += 4) {
        uint64_t v;
        std::memcpy(&v, exponent + bin, sizeof v);
        bits |= v;
    }
    // The uint16_t cast makes a negative exponent set high bits, so it fails the test too.
    for (; bin < end; ++bin) bits |= static_cast<uint16_t>(exponent[bin]);
    return (bits & 0xFFE0FFE0FFE0FFE0ull) == 0;
}

// integratePsd's band sums for exponents 0 ... 31, each psd value formed
// where it is summed (the bap look-up below needs no psd row).
void integrateExponents(int start, int end, const int16_t* exponent, int16_t* bndpsd) {
    // The pointer is shifted by kDiffLow so a raw difference sum - b indexes it directly.
    const uint8_t* byDiff = kLogAddByDifference.v - kDiffLow;
    int j = start;
    int k = kMaskTab[start];
    int lastbin;
    do {
        // The last band is clipped to end, and the loop stops once a band reaches end.
        lastbin = std::min(kBandStart[k] + kBandSize[k], end);
        int sum = kPsdMax - 128 * exponent[j++];
        for (; j < lastbin; ++j) {
            const int b = kPsdMax - 128 * exponent[j];
            // logAdd adds its increment to the larger argument, so max plus the entry for sum - b
            // gives the same result.
            sum = std::max(sum, b) + byDiff[sum - b];
        }
        bndpsd[k] = static_cast<int16_t>(sum);
        ++k;
    } while (end > lastbin);
}

// baptab by computeBap's address before its limits. With psd = 3072 - 128 e
// the address (psd - m) >> 5 is ((3072 - m) >> 5) - 4 e exactly, so a band
// takes one shift and each bin one look-up.
constexpr int kAddressLow = -512, kAddressHigh = 511;
// Addresses -512 ... 511 map to baptab after clamping to 0 ... 63.
struct BapByAddress {
    uint8_t v[kAddressHigh - kAddressLow + 1];
    BapByAddress() {
        for (int a = kAddressLow; a <= kAddressHigh; ++a)
            v[a - kAddressLow] = static_cast<uint8_t>(kBapTab[std::clamp(a, 0, 63)]);
    }
};
const BapByAddress kBapByAddress;

// computeBap for exponents 0 ... 31, from the exponents.
void computeBapFromExponents(int start, int end, int snroffset, const int16_t* exponent, int16_t* mask, int16_t* bap) {
    const int floor = bitAllocationParams.floor;
    int i = start;
    int j = kMaskTab[start];
    int lastbin;
    do {
        lastbin = std::min(kBandStart[j] + kBandSize[j], end);
        // For example, mask 1000, snroffset 336 and floor 100 give 564, which is cut to a multiple
        // of 32 (544) and raised by the floor to 644. The &0x1FE0 also caps the value at 8160.
        int m = mask[j] - snroffset - floor;
        if (m < 0) m = 0;
        m &= 0x1FE0;
        m += floor;
        mask[j] = static_cast<int16_t>(m);
        const int address = (kPsdMax - m) >> 5;
        // Exponents up to 31 subtract at most 124 from the address, so the table covers every bin
        // when both ends are in range. Otherwise the clamping loop is used.
        if (address - 4 * 31 >= kAddressLow && address <= kAddressHigh) {
            const uint8_t* t = kBapByAddress.v - kAddressLow + address;
            for (; i < lastbin; ++i) bap[i] = t[-4 * exponent[i]];
        } else {
            for (; i < lastbin; ++i) bap[i] = kBapTab[std::clamp(address - 4 * exponent[i], 0, 63)];
        }
        ++j;
    } while (end > lastbin);
}

}  // namespace

// Exponents 0 ... 24 keep differences inside the difference table. Any other row, including
// negative values, falls back to logAdd.
void integratePsd(int start, int end, const int16_t* exponent, int16_t* psd, int16_t* bndpsd) {
    bool inRange = true;
    for (int bin = start; bin < end; ++bin) {
        psd[bin] = static_cast<int16_t>(3072 - 128 * exponent[bin]);
        inRange = inRange && static_cast<uint16_t>(exponent[bin]) <= 24;
    }
    const uint8_t* byDiff = kLogAddByDifference.v - kDiffLow;
    int j = start;
    int k = kMaskTab[start];
    int lastbin;
    do {
        lastbin = std::min(kBandStart[k] + kBandSize[k], end);
        int sum = psd[j++];
        if (inRange) {
            for (; j < lastbin; ++j) {
                const int b = psd[j];
                sum = std::max(sum, b) + byDiff[sum - b];
            }
        } else {
            for (; j < lastbin; ++j) sum = logAdd(sum, psd[j]);
        }
        bndpsd[k] = static_cast<int16_t>(sum);
        ++k;
    } while (end > lastbin);
}

// With bands starting at 0 (full-bandwidth and LFE rows), low-frequency compensation runs up to
// band 22. Bands 2 ... 6 take their leaks directly from the band sums until a band no louder than
// the next one. A row starting later, such as coupling, uses only the decaying leaks it was given.
void computeExcitation(int start, int end, int fgain, int fastleak, int slowleak, const int16_t* bndpsd,
                       int16_t* excite) {
    const Ac3BitAllocationParams& p = bitAllocationParams;
    const int bndstrt = kMaskTab[start];
    const int bndend = kMaskTab[end - 1] + 1;
    int begin;
    if (bndstrt == 0) {
        int lowcomp = 0;
        lowcomp = lowComp(lowcomp, bndpsd[0], bndpsd[1], 0);
        excite[0] = static_cast<int16_t>(bndpsd[0] - fgain - lowcomp);
        lowcomp = lowComp(lowcomp, bndpsd[1], bndpsd[2], 1);
        excite[1] = static_cast<int16_t>(bndpsd[1] - fgain - lowcomp);
        begin = 7;
        for (int bin = 2; bin < 7; ++bin) {
            // An LFE row ends at band 7, so band 6 has no next band: lowcomp is not updated there
            // and the early exit does not apply.
            const bool lfeEdge = bndend == 7 && bin == 6;
            if (!lfeEdge) lowcomp = lowComp(lowcomp, bndpsd[bin], bndpsd[bin + 1], bin);
            fastleak = bndpsd[bin] - fgain;
            slowleak = bndpsd[bin] - p.sgain;
            excite[bin] = static_cast<int16_t>(fastleak - lowcomp);
            if (!lfeEdge && bndpsd[bin] <= bndpsd[bin + 1]) {
                begin = bin + 1;
                break;
            }
        }
        // When bndend is at most 22, the compensated loop covers the whole row and the final loop
        // runs no bands.
        const int stop = std::min(bndend, 22);
        for (int bin = begin; bin < stop; ++bin) {
            if (!(bndend == 7 && bin == 6)) lowcomp = lowComp(lowcomp, bndpsd[bin], bndpsd[bin + 1], bin);
            fastleak = std::max(fastleak - p.fdecay, bndpsd[bin] - fgain);
            slowleak = std::max(slowleak - p.sdecay, bndpsd[bin] - p.sgain);
            excite[bin] = static_cast<int16_t>(std::max(fastleak - lowcomp, slowleak));
        }
        begin = 22;
    } else {
        begin = bndstrt;
    }
    for (int bin = begin; bin < bndend; ++bin) {
        fastleak = std::max(fastleak - p.fdecay, bndpsd[bin] - fgain);
        slowleak = std::max(slowleak - p.sdecay, bndpsd[bin] - p.sgain);
        excite[bin] = static_cast<int16_t>(std::max(fastleak, slowleak));
    }
}

// Below dbknee, excitation is raised by a quarter of the gap; for example, a gap of 200 adds 50.
// The mask never falls under the hearing threshold for the sample rate.
void applyMaskAndDeltas(int start, int end, int fscod, int deltbae, int deltnseg, const uint16_t* deltoffst,
                        const uint16_t* deltba, const uint16_t* deltlen, const int16_t* excite, int16_t* mask) {
    const Ac3BitAllocationParams& p = bitAllocationParams;
    const int16_t* bndpsd = bitAllocationWork.bndpsd;
    const int bndstrt = kMaskTab[start];
    const int bndend = kMaskTab[end - 1] + 1;
    for (int band = bndstrt; band < bndend; ++band) {
        int e = excite[band];
        if (bndpsd[band] < p.dbknee) e += (p.dbknee - bndpsd[band]) >> 2;
        mask[band] = static_cast<int16_t>(std::max<int>(e, kHearingThreshold[fscod][band]));
    }
    if (deltbae != 0 && deltbae != 1) return;
    int band = 0;
    // Each offset counts from the end of the previous segment, so band accumulates across
    // segments.
    for (int seg = 0; seg <= deltnseg && seg < kMaxDeltaSegments; ++seg) {
        band += deltoffst[seg];
        // Codes 0 ... 7 give -4 ... -1 and +1 ... +4 steps of 128, never 0. For example, code 3
        // gives -128 and code 4 gives +128.
        const int delta = deltba[seg] >= 4 ? (deltba[seg] - 3) * 128 : (deltba[seg] - 4) * 128;
        for (int k = 0; k < deltlen[seg]; ++k, ++band) {
            if (band >= kBands)  // the parse rejects such segments; never write past the bands
                return;
            mask[band] = static_cast<int16_t>(mask[band] + delta);
        }
    }
}

// This is the same mask rounding as the look-up path, but each bin's address is clamped to 0 ...
// 63 from its psd.
void computeBap(int start, int end, int snroffset, const int16_t* psd, int16_t* mask, int16_t* bap) {
    const int floor = bitAllocationParams.floor;
    int i = start;
    int j = kMaskTab[start];
    int lastbin;
    do {
        lastbin = std::min(kBandStart[j] + kBandSize[j], end);
        int m = mask[j] - snroffset - floor;
        if (m < 0) m = 0;
        m &= 0x1FE0;
        m += floor;
        mask[j] = static_cast<int16_t>(m);
        for (; i < lastbin; ++i) {
            const int address = std::clamp((psd[i] - m) >> 5, 0, 63);
            bap[i] = kBapTab[address];
        }
        ++j;
    } while (end > lastbin);
}

void computeBitAllocation(int fscod, const Ac3Bsi* bsi, Ac3AudioBlock* blk) {
    // Parameters shared by every row: when one of them is resent, all rows
    // are recomputed; otherwise only the rows whose exponents (or, for the
    // coupling channel, leaks) are new. A row whose inputs did not change
    // would come out the same.
    const bool all = blk->bitAllocationStale || blk->baie || blk->snroffste || blk->deltbaie;
    // Even when no shared parameter is resent, any new exponent set or coupling leak means some
    // row must be recomputed.
    bool changed = all || blk->cplexpstr || blk->lfeexpstr || blk->cplleake;
    for (int ch = 0; ch < kMaxFbwChannels; ++ch) changed = changed || blk->chexpstr[ch];
    if (!changed) return;

    Ac3BitAllocationParams& p = bitAllocationParams;
    // The shared parameters are set before any row, because every stage reads them.
    p.sdecay = kSlowDecay[blk->sdcycod];
    p.fdecay = kFastDecay[blk->fdcycod];
    p.sgain = kSlowGain[blk->sgaincod];
    p.dbknee = kDbPerBit[blk->dbpbcod];
    p.floor = kFloor[blk->floorcod];

    // With every SNR offset at 0, all bap rows are cleared, including unchanged ones, and no stage
    // runs.
    bool anyOffset = blk->csnroffst || blk->cplfsnroffst || blk->lfefsnroffst;
    for (int ch = 0; ch < kMaxFbwChannels; ++ch) anyOffset = anyOffset || blk->fsnroffst[ch];
    if (!anyOffset) {
        std::memset(blk->bap, 0, sizeof blk->bap);
        std::memset(blk->lfeBap, 0, sizeof blk->lfeBap);
        return;
    }

    for (int ch = 0; ch < bsi->nfchans; ++ch) {
        // A channel with no bins, or with unchanged inputs, keeps its previous bap row.
        if (blk->endmant[ch] == 0 || !(all || blk->chexpstr[ch])) continue;
        allocateChannel(fscod,
                        {0, blk->endmant[ch], kFastGain[blk->fgaincod[ch]], 0, 0,
                         snrOffset(blk->csnroffst, blk->fsnroffst[ch]), blk->deltbae[ch], blk->deltnseg[ch],
                         blk->deltoffst[ch], blk->deltba[ch], blk->deltlen[ch], blk->exponent[ch], blk->bap[ch]});
    }
    // The coupling row runs only over a non-empty range and starts with leaks (code + 3) * 256.
    if (blk->cplinu && blk->cplendmant > blk->cplstrtmant && (all || blk->cplexpstr || blk->cplleake)) {
        allocateChannel(
            fscod,
            {blk->cplstrtmant, blk->cplendmant, kFastGain[blk->cplfgaincod], (blk->cplfleak + 3) * 256,
             (blk->cplsleak + 3) * 256, snrOffset(blk->csnroffst, blk->cplfsnroffst), blk->cpldeltbae, blk->cpldeltnseg,
             blk->cpldeltoffst, blk->cpldeltba, blk->cpldeltlen, blk->exponent[kCouplingRow], blk->bap[kCouplingRow]});
    }
    if (bsi->lfeon && (all || blk->lfeexpstr)) {
        // The LFE covers bins 0 ... 6 with delta strategy 2, so its null segment pointers are
        // never read.
        allocateChannel(fscod, {0, 7, kFastGain[blk->lfefgaincod], 0, 0, snrOffset(blk->csnroffst, blk->lfefsnroffst),
                                2, 0, nullptr, nullptr, nullptr, blk->lfeExponent, blk->lfeBap});
    }
}

}  // namespace ac3
