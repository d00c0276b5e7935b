#include "audio/ac3/ac3_exponents.h"

namespace ac3 {

int16_t exponentGroupTable[125][3];

void buildExponentGroupTable() {
    for (int v = 0; v < 125; ++v) {
        exponentGroupTable[v][0] = static_cast<int16_t>(v / 25 - 2);
        exponentGroupTable[v][1] = static_cast<int16_t>((v % 25) / 5 - 2);
        exponentGroupTable[v][2] = static_cast<int16_t>(v % 5 - 2);
    }
}

void decodeExponentSet(int kind, int expstr, int ngrps, int absexp, const uint16_t* groups, int16_t* out) {
    if (expstr == 0) return;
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
        bool outside = false;
        for (int k = 0; k < 3; ++k) {
            e += exponentGroupTable[v][k];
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
    if (blk->cplinu)
        decodeExponentSet(kCouplingExponents, blk->cplexpstr, blk->ncplgrps, 2 * blk->cplabsexp, blk->cplexps,
                          &blk->exponent[kCouplingRow][blk->cplstrtmant]);
    if (bsi->lfeon)
        decodeExponentSet(kLfeExponents, blk->lfeexpstr, 2, blk->lfeexps[0], &blk->lfeexps[1], blk->lfeExponent);
}

}  // namespace ac3
