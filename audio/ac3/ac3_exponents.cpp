/*
 * Turns grouped exponent differences into one exponent per bin. Each group code packs three
 * differences, which are looked up in exponentGroupTable and added to a running exponent. Each
 * result is written 1, 2 or 4 times according to the strategy. A fast path handles groups that
 * stay in 0 ... 24; a slower path clamps and flags the others. decodeExponents applies this to the
 * channels, coupling and LFE.
 */
#include "audio/ac3/ac3_exponents.h"

namespace ac3 {

int16_t exponentGroupTable[125][3];

void buildExponentGroupTable() {
    for (int v = 0; v < 125; ++v) {
        // The code's base-5 digits minus 2: v = 67 gives digits 2, 3, 2 and so differences 0, 1,
        // 0.
        exponentGroupTable[v][0] = static_cast<int16_t>(v / 25 - 2);
        exponentGroupTable[v][1] = static_cast<int16_t>((v % 25) / 5 - 2);
        exponentGroupTable[v][2] = static_cast<int16_t>(v % 5 - 2);
    }
}

void decodeExponentSet(int kind, int expstr, int ngrps, int absexp, const uint16_t* groups, int16_t* out) {
    if (expstr == 0) return;
    // expstr 1, 2, 3 give repeat 1, 2, 4.
    const int repeat = 1 << (expstr - 1);
    int e = absexp;
    int pos = 0;
    if (kind != kCouplingExponents) out[pos++] = static_cast<int16_t>(absexp);
    for (int j = 0; j < ngrps; ++j) {
        const int v = groups[j];
        if (v > 124) {
            frameError = 1;
            return;
        }
        const int16_t* d = exponentGroupTable[v];
        const int e0 = e + d[0], e1 = e0 + d[1], e2 = e1 + d[2];
        // The unsigned cast turns a negative value into a large one, so each exponent needs a
        // single compare.
        if (static_cast<unsigned>(e0) <= 24 && static_cast<unsigned>(e1) <= 24 && static_cast<unsigned>(e2) <= 24) {
            // The usual group: all three in range, written by strategy.
            int16_t* o = out + pos;
            switch (repeat) {
                case 1:
                    o[0] = static_cast<int16_t>(e0);
                    o[1] = static_cast<int16_t>(e1);
                    o[2] = static_cast<int16_t>(e2);
                    break;
                case 2:
                    o[0] = o[1] = static_cast<int16_t>(e0);
                    o[2] = o[3] = static_cast<int16_t>(e1);
                    o[4] = o[5] = static_cast<int16_t>(e2);
                    break;
                default:
                    for (int r = 0; r < repeat; ++r) {
                        o[r] = static_cast<int16_t>(e0);
                        o[repeat + r] = static_cast<int16_t>(e1);
                        o[2 * repeat + r] = static_cast<int16_t>(e2);
                    }
                    break;
            }
            pos += 3 * repeat;
            // The next group's differences continue from this group's last exponent.
            e = e2;
            continue;
        }
        // Every exponent of the group is still written and the running exponent continues from the
        // clamped value. For example, e = 1 with a first difference of -2 writes 0.
        bool outside = false;
        for (int k = 0; k < 3; ++k) {
            e += d[k];
            if (e < 0 || e > 24) {
                // Clamped, so that a later block reusing the row stays in range.
                e = e < 0 ? 0 : 24;
                outside = true;
            }
            for (int r = 0; r < repeat; ++r) out[pos++] = static_cast<int16_t>(e);
        }
        if (outside) {
            frameError = 1;
            return;
        }
    }
}

void decodeExponents(const Ac3Bsi* bsi, Ac3AudioBlock* blk) {
    for (int ch = 0; ch < bsi->nfchans; ++ch)
        decodeExponentSet(kFbwExponents, blk->chexpstr[ch], blk->nchgrps[ch], blk->exps[ch][0], &blk->exps[ch][1],
                          blk->exponent[ch]);
    // The coupling set starts from twice cplabsexp (5 gives 10) and fills the coupling row from
    // cplstrtmant onward.
    if (blk->cplinu)
        decodeExponentSet(kCouplingExponents, blk->cplexpstr, blk->ncplgrps, 2 * blk->cplabsexp, blk->cplexps,
                          &blk->exponent[kCouplingRow][blk->cplstrtmant]);
    if (bsi->lfeon)
        decodeExponentSet(kLfeExponents, blk->lfeexpstr, 2, blk->lfeexps[0], &blk->lfeexps[1], blk->lfeExponent);
}

}  // namespace ac3
