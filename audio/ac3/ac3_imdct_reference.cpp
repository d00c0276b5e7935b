// The 512-point transform in plain integers, lane by lane the arithmetic of
// the SIMD kernels: the definition they are held to.
#include "audio/ac3/ac3_imdct.h"
#include "audio/ac3/ac3_imdct_arith.h"

namespace ac3 {

namespace {

// out = wm(v, c): the doubled value times a Q15 window coefficient.
inline int16_t wm(int16_t v, int16_t c) { return mulhi16(dbl16(v), c); }

}  // namespace

void imdct512Reference(int headroomClass, const int16_t* x, int16_t* out, int16_t* dl) {
    const ImdctTables& t = imdctTables;
    const int16_t* w = kImdctWindow;
    int16_t pre[2][128];
    int16_t re[128], im[128];

    // Pre-twiddle (class 0 doubles its small inputs first, class 1 halves
    // the result to leave room for the transform's growth).
    for (int k = 0; k < 128; ++k) {
        int16_t a = x[255 - 2 * k], b = x[2 * k];
        if (headroomClass == 0) {
            a = dbl16(a);
            b = dbl16(b);
        }
        int16_t r = sub16(mulhi16(a, t.tcos1[k]), mulhi16(b, t.tsin1[k]));
        int16_t i = neg16(add16(mulhi16(a, t.tsin1[k]), mulhi16(b, t.tcos1[k])));
        if (headroomClass == 1) {
            r = static_cast<int16_t>(r >> 1);
            i = static_cast<int16_t>(i >> 1);
        }
        pre[0][k] = r;
        pre[1][k] = i;
    }
    for (int k = 0; k < 128; ++k) {
        re[k] = pre[0][kBitReverse7[k]];
        im[k] = pre[1][kBitReverse7[k]];
    }

    // Seven unscaled radix-2 stages.
    for (int m = 0; m < 7; ++m) {
        const int span = 1 << m;
        const int16_t* wr = stageTwiddleRe(m);
        const int16_t* wi = stageTwiddleIm(m);
        for (int g = 0; g < 128; g += 2 * span) {
            for (int k = 0; k < span; ++k) {
                int a = g + k, b = a + span;
                int16_t r2 = dbl16(re[b]), i2 = dbl16(im[b]);
                int16_t tr = sub16(mulhi16(r2, wr[k]), mulhi16(i2, wi[k]));
                int16_t ti = add16(mulhi16(r2, wi[k]), mulhi16(i2, wr[k]));
                re[b] = sub16(re[a], tr);
                im[b] = sub16(im[a], ti);
                re[a] = add16(re[a], tr);
                im[a] = add16(im[a], ti);
            }
        }
    }

    // Post-twiddle.
    for (int n = 0; n < 128; ++n) {
        int16_t zr = dbl16(re[n]), zi = dbl16(im[n]);
        re[n] = add16(mulhi16(zr, t.tcos1[n]), mulhi16(zi, t.tsin1[n]));
        im[n] = sub16(mulhi16(zr, t.tsin1[n]), mulhi16(zi, t.tcos1[n]));
    }

    // Window and de-interleave.
    for (int n = 0; n < 64; ++n) {
        out[2 * n] = wm(neg16(im[64 + n]), w[2 * n]);
        out[2 * n + 1] = wm(re[63 - n], w[2 * n + 1]);
        out[128 + 2 * n] = wm(neg16(re[n]), w[128 + 2 * n]);
        out[128 + 2 * n + 1] = wm(im[127 - n], w[128 + 2 * n + 1]);
        out[256 + 2 * n] = wm(neg16(re[64 + n]), w[255 - 2 * n]);
        out[256 + 2 * n + 1] = wm(im[63 - n], w[254 - 2 * n]);
        out[384 + 2 * n] = wm(im[n], w[127 - 2 * n]);
        out[384 + 2 * n + 1] = wm(neg16(re[127 - n]), w[126 - 2 * n]);
    }

    // Overlap-add; class 0 undoes its input doubling here.
    const int shift = headroomClass == 0 ? 1 : 0;
    for (int n = 0; n < 256; ++n) {
        out[n] = add16(static_cast<int16_t>(out[n] >> shift), dl[n]);
        dl[n] = static_cast<int16_t>(out[256 + n] >> shift);
    }
}

}  // namespace ac3
