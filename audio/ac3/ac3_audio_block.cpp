/*
 * Parses one audio block's side information (everything before the mantissas) from the shared bit
 * reader into an Ac3AudioBlock, in stream order. It fills dynamic range, coupling, rematrixing,
 * exponents, bit-allocation codes, deltas and skip bytes. Sections whose presence flag is 0 leave
 * the record's earlier values in place, so the record has to carry the previous block's fields and
 * a current blockIndex. On an inconsistent field it sets frameError and returns at once, leaving
 * later fields unread. Exponent groups go through a BitCursor, which commits its position back to
 * the shared reader before the next getBits.
 */
#include "audio/ac3/ac3_audio_block.h"

#include <cstring>

#include "audio/ac3/ac3_bit_cursor.h"
#include "audio/ac3/ac3_bit_reader.h"

namespace ac3 {
namespace {

// A delta segment list may end exactly at band 50; a running end above it fails the frame.
constexpr int kBands = 50;

// Reads nseg + 1 delta segments; false when one runs past the last band.
bool readDeltaSegments(uint16_t& nseg, uint16_t* offst, uint16_t* len, uint16_t* ba) {
    // Three bits give 0 ... 7, so up to 8 segments are read into each of the three arrays.
    nseg = getBits(3);
    int band = 0;
    bool inside = true;
    for (int seg = 0; seg <= nseg; ++seg) {
        offst[seg] = getBits(5);
        len[seg] = getBits(4);
        ba[seg] = getBits(3);
        // Ends accumulate: offsets 10 and 20 with lengths 15 and 10 end at 25 and then 55, which
        // is past 50. Reading continues after the overrun, and the caller drops the frame on
        // false.
        band += offst[seg] + len[seg];
        if (band > kBands) inside = false;
    }
    return inside;
}

// n 7-bit exponent groups, through the cursor that keeps its bits in a
// register (the most numerous fields of a block).
void readExponentGroups(uint16_t* out, int n) {
    // The cursor starts at the shared reader's position, and commit hands the position back. No
    // getBits call may fall between the two.
    BitCursor bits;
    for (int g = 0; g < n; ++g) out[g] = static_cast<uint16_t>(bits.get(7));
    bits.commit();
}

}  // namespace

void parseAudioBlock(const Ac3Bsi* bsi, Ac3AudioBlock* blk) {
    const int nfchans = bsi->nfchans;
    const int acmod = bsi->acmod;

    // Every field below is read in this fixed order, so skipping or reordering any read shifts all
    // later fields.
    for (int ch = 0; ch < nfchans; ++ch) blk->blksw[ch] = getBits(1);
    for (int ch = 0; ch < nfchans; ++ch) blk->dithflag[ch] = getBits(1);

    if ((blk->dynrnge = getBits(1))) blk->dynrng = getBits(8);
    // Only acmod 0 carries a second dynamic-range word.
    if (acmod == 0 && (blk->dynrng2e = getBits(1))) blk->dynrng2 = getBits(8);

    // With cplstre 0, cplinu and the coupling layout stay as the earlier block left them.
    if ((blk->cplstre = getBits(1))) {
        if ((blk->cplinu = getBits(1))) {
            for (int ch = 0; ch < nfchans; ++ch) blk->chincpl[ch] = getBits(1);
            if (acmod == 2) blk->phsflginu = getBits(1);
            const uint16_t begf = getBits(4);
            const uint16_t endf = getBits(4);
            // Rejecting begf > endf + 2 keeps ncplsubnd = 3 + endf - begf at 1 or more. For
            // example, begf 6 with endf 3 would give 0.
            if (begf > endf + 2) {
                frameError = 1;
                return;
            }
            blk->cplbegf = begf;
            blk->cplendf = endf;
            // Sub-bands are 12 bins wide. For example, begf 0 and endf 15 give bins 37 ... 252,
            // which is (253 - 37) / 12 = 18 sub-bands, matching 3 + 15 - 0.
            blk->cplstrtmant = 37 + 12 * blk->cplbegf;
            blk->cplendmant = 73 + 12 * blk->cplendf;
            blk->ncplsubnd = 3 + blk->cplendf - blk->cplbegf;
            blk->ncplbnd = blk->ncplsubnd;
            // Sub-band 0 always starts a band and has no flag; each set flag merges a sub-band
            // into the one before, so it removes one band.
            for (int bnd = 1; bnd < blk->ncplsubnd; ++bnd) {
                blk->cplbndstrc[bnd] = getBits(1);
                blk->ncplbnd -= blk->cplbndstrc[bnd];
            }
        }
    }

    if (blk->cplinu) {
        for (int ch = 0; ch < nfchans; ++ch) {
            if (!blk->chincpl[ch]) continue;
            if ((blk->cplcoe[ch] = getBits(1))) {
                blk->mstrcplco[ch] = getBits(2);
                // Coordinates are sent per band (ncplbnd), not per sub-band.
                for (int bnd = 0; bnd < blk->ncplbnd; ++bnd) {
                    blk->cplcoexp[ch][bnd] = getBits(4);
                    blk->cplcomant[ch][bnd] = getBits(4);
                }
            }
        }
        // Phase flags are sent only when this block carries new coordinates for either channel.
        if (acmod == 2 && blk->phsflginu && (blk->cplcoe[0] || blk->cplcoe[1])) {
            for (int bnd = 0; bnd < blk->ncplbnd; ++bnd) blk->phsflg[bnd] = getBits(1);
        }
    }

    if (acmod == 2) {
        if ((blk->rematstr = getBits(1))) {
            // Examples: coupling that begins at begf 0 leaves 2 rematrix flags, begf 1 or 2 leaves
            // 3, and a later start or no coupling leaves 4.
            int k = 4;
            if (blk->cplinu && blk->cplbegf == 0)
                k = 2;
            else if (blk->cplinu && blk->cplbegf <= 2)
                k = 3;
            for (int i = 0; i < k; ++i) blk->rematflg[i] = getBits(1);
        }
    }

    if (blk->cplinu) {
        blk->cplexpstr = getBits(2);
        // A group spans 3, 6 or 12 bins for strategies 1, 2 and 3. Bins 37 ... 252 (216 bins) give
        // 72 groups with strategy 1. Strategy 0 keeps the earlier count.
        if (blk->cplexpstr) blk->ncplgrps = (blk->cplendmant - blk->cplstrtmant) / (3 << (blk->cplexpstr - 1));
    }
    for (int ch = 0; ch < nfchans; ++ch) blk->chexpstr[ch] = getBits(2);
    if (bsi->lfeon) blk->lfeexpstr = getBits(1);

    for (int ch = 0; ch < nfchans; ++ch) {
        if (!blk->chexpstr[ch]) continue;
        // A coupled channel's own bins stop where the coupling range begins, so it sends no
        // bandwidth code.
        if (blk->cplinu && blk->chincpl[ch]) {
            blk->endmant[ch] = blk->cplstrtmant;
        } else {
            blk->chbwcod[ch] = getBits(6);
            // The limit keeps endmant at most 3 * 60 + 73 = 253.
            if (blk->chbwcod[ch] > 60) {
                frameError = 1;
                return;
            }
            blk->endmant[ch] = 3 * blk->chbwcod[ch] + 73;
        }
        const int g3 = 3 << (blk->chexpstr[ch] - 1);
        // The first exponent is absolute, so the groups cover endmant - 1 bins, rounded up. For
        // example, endmant 253 gives 252 / 3 = 84 groups with strategy 1 and (253 + 8) / 12 = 21
        // with strategy 3.
        blk->nchgrps[ch] = (blk->endmant[ch] + g3 - 4) / g3;
    }

    if (blk->cplinu && blk->cplexpstr) {
        blk->cplabsexp = getBits(4);
        readExponentGroups(blk->cplexps, blk->ncplgrps);
    }
    for (int ch = 0; ch < nfchans; ++ch) {
        if (!blk->chexpstr[ch]) continue;
        // The absolute exponent takes slot 0 and the groups start at slot 1.
        blk->exps[ch][0] = getBits(4);
        readExponentGroups(&blk->exps[ch][1], blk->nchgrps[ch]);
        blk->gainrng[ch] = getBits(2);
    }
    if (bsi->lfeon && blk->lfeexpstr) {
        // The LFE always sends one absolute exponent and two 7-bit groups.
        blk->lfeexps[0] = getBits(4);
        blk->lfeexps[1] = getBits(7);
        blk->lfeexps[2] = getBits(7);
    }

    // With baie 0 the earlier decay, gain, knee and floor codes stay.
    if ((blk->baie = getBits(1))) {
        blk->sdcycod = getBits(2);
        blk->fdcycod = getBits(2);
        blk->sgaincod = getBits(2);
        blk->dbpbcod = getBits(2);
        blk->floorcod = getBits(3);
    }
    if ((blk->snroffste = getBits(1))) {
        blk->csnroffst = getBits(6);
        if (blk->cplinu) {
            blk->cplfsnroffst = getBits(4);
            blk->cplfgaincod = getBits(3);
        }
        for (int ch = 0; ch < nfchans; ++ch) {
            blk->fsnroffst[ch] = getBits(4);
            blk->fgaincod[ch] = getBits(3);
        }
        if (bsi->lfeon) {
            blk->lfefsnroffst = getBits(4);
            blk->lfefgaincod = getBits(3);
        }
    }

    // A frame never inherits its bit allocation, and new coupling leaks
    // change the coupling allocation even when nothing else is resent.
    blk->bitAllocationStale = blk->blockIndex == 0;
    // Coupling leaks exist only while coupling is in use, and new ones force the coupling row to
    // be recomputed.
    if (blk->cplinu) {
        if ((blk->cplleake = getBits(1))) {
            blk->cplfleak = getBits(3);
            blk->cplsleak = getBits(3);
            blk->bitAllocationStale = 1;
        }
    }

    // Deltas belong to their frame: at its first block the segments of the
    // frame before are forgotten, so neither "none" (no deltbaie) nor a later
    // "reuse" can bring them back.
    if (blk->blockIndex == 0) {
        // Strategy 2 adds no deltas, and zeroed lengths mean that a later reuse (0) finds empty
        // segments.
        blk->cpldeltbae = 2;
        blk->cpldeltnseg = 0;
        std::memset(blk->cpldeltlen, 0, sizeof blk->cpldeltlen);
        for (int ch = 0; ch < kMaxFbwChannels; ++ch) {
            blk->deltbae[ch] = 2;
            blk->deltnseg[ch] = 0;
            std::memset(blk->deltlen[ch], 0, sizeof blk->deltlen[ch]);
        }
    }
    if ((blk->deltbaie = getBits(1))) {
        if (blk->cplinu) blk->cpldeltbae = getBits(2);
        for (int ch = 0; ch < nfchans; ++ch) blk->deltbae[ch] = getBits(2);
        // New segments are read only for strategy 1; strategy 0 keeps the stored ones.
        if (blk->cplinu && blk->cpldeltbae == 1) {
            if (!readDeltaSegments(blk->cpldeltnseg, blk->cpldeltoffst, blk->cpldeltlen, blk->cpldeltba)) {
                frameError = 1;
                return;
            }
        }
        for (int ch = 0; ch < nfchans; ++ch) {
            if (blk->deltbae[ch] != 1) continue;
            if (!readDeltaSegments(blk->deltnseg[ch], blk->deltoffst[ch], blk->deltlen[ch], blk->deltba[ch])) {
                frameError = 1;
                return;
            }
        }
    }

    if ((blk->skiple = getBits(1))) {
        blk->skipl = getBits(9);
        // skipl is at most 511, so this checks up to 4088 bits before reading. For example, skipl
        // 100 needs 800 bits left.
        if (bitsRemaining() < 8 * static_cast<int64_t>(blk->skipl)) {
            frameError = 1;
            return;
        }
        for (int i = 0; i < blk->skipl; ++i) getBits(8);
    }

    // Reads past the frame return zeros instead of failing, so an overrun shows up only here, as a
    // negative count.
    if (bitsRemaining() < 0) frameError = 1;
}

}  // namespace ac3
