// The 256-point transform pair of block-switched channels, in plain 32-bit
// integer code: each half is one 64-point complex transform of every other
// coefficient.
#include "audio/ac3/ac3_imdct.h"
#include "audio/ac3/ac3_imdct_arith.h"

namespace ac3 {

namespace {

// q negates the product before the shift, so its floor rounding can differ from -p by one: v = 1,
// c = 1 gives p = 0 but q = -1.
inline int16_t p(int16_t v, int16_t c) { return static_cast<int16_t>((int32_t{v} * c) >> 15); }
inline int16_t q(int16_t v, int16_t c) { return static_cast<int16_t>((-(int32_t{v} * c)) >> 15); }

// Gets one half's 64 complex outputs by pre-twiddle with tcos2/tsin2, six radix-2 stages and a
// post-twiddle; h picks the even (0) or odd (1) coefficients.
void transformHalf(const int16_t* x, int h, int16_t* re, int16_t* im) {
    const ImdctTables& t = imdctTables;
    for (int k = 0; k < 64; ++k) {
        // Pairs a coefficient from the top with one from the bottom: h = 0, k = 0 reads x[254] and
        // x[0]; k = 63 reads x[2] and x[252].
        int32_t a = x[254 - 4 * k + h], b = x[4 * k + h];
        // Stored at the bit-reversed slot so the in-place stages end in natural order.
        int j = kBitReverse6[k];
        // The 16-bit shift halves the Q15 product, leaving room for the growth in the stages.
        re[j] = static_cast<int16_t>((a * t.tcos2[k] - b * t.tsin2[k]) >> 16);
        im[j] = static_cast<int16_t>((-a * t.tsin2[k] - b * t.tcos2[k]) >> 16);
    }
    for (int m = 0; m < 6; ++m) {
        const int span = 1 << m;
        const int16_t* wr = stageTwiddleRe(m);
        const int16_t* wi = stageTwiddleIm(m);
        for (int g = 0; g < 64; g += 2 * span) {
            for (int k = 0; k < span; ++k) {
                int a = g + k, b = a + span;
                int32_t tr = (wr[k] * int32_t{re[b]} - wi[k] * int32_t{im[b]}) >> 15;
                int32_t ti = (wi[k] * int32_t{re[b]} + wr[k] * int32_t{im[b]}) >> 15;
                int32_t ar = re[a], ai = im[a];
                re[b] = sat16(ar - tr);
                im[b] = sat16(ai - ti);
                re[a] = sat16(ar + tr);
                im[a] = sat16(ai + ti);
            }
        }
    }
    for (int n = 0; n < 64; ++n) {
        int32_t zr = re[n], zi = im[n];
        re[n] = sat16((t.tcos2[n] * zr + t.tsin2[n] * zi) >> 15);
        im[n] = sat16((t.tsin2[n] * zr - t.tcos2[n] * zi) >> 15);
    }
}

}  // namespace

// Both halves are transformed before any write; the first half plus the old delay becomes out, and
// only then does the second half replace dl, so dl is read before it is overwritten.
void imdct256(const int16_t* x, int16_t* out, int16_t* dl) {
    int16_t re[2][64], im[2][64];
    transformHalf(x, 0, re[0], im[0]);
    transformHalf(x, 1, re[1], im[1]);
    const int16_t* w = kImdctWindow;
    for (int n = 0; n < 64; ++n) {
        out[2 * n] = add16(q(im[0][n], w[2 * n]), dl[2 * n]);
        out[2 * n + 1] = add16(p(re[0][63 - n], w[2 * n + 1]), dl[2 * n + 1]);
        out[128 + 2 * n] = add16(q(re[0][n], w[128 + 2 * n]), dl[128 + 2 * n]);
        out[128 + 2 * n + 1] = add16(p(im[0][63 - n], w[128 + 2 * n + 1]), dl[128 + 2 * n + 1]);
    }
    for (int n = 0; n < 64; ++n) {
        dl[2 * n] = q(re[1][n], w[255 - 2 * n]);
        dl[2 * n + 1] = p(im[1][63 - n], w[254 - 2 * n]);
        dl[128 + 2 * n] = p(im[1][n], w[127 - 2 * n]);
        dl[128 + 2 * n + 1] = q(re[1][63 - n], w[126 - 2 * n]);
    }
}

}  // namespace ac3
