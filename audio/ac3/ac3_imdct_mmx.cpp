// The 512-point transform with MMX: four 16-bit lanes, saturating sums and
// the high-half multiply, lane by lane the reference's arithmetic.
//
// Layout: the bit-reversed input is gathered so that each group of eight
// elements starts in the order the first three stages want in registers
// (logical 0 4 2 6 | 1 5 3 7); those stages run on registers with word and
// doubleword interleaves between them and leave the group in natural order,
// where the remaining stages pair whole registers.
#include <mmintrin.h>

#include <cstring>

#include "audio/ac3/ac3_imdct.h"

namespace ac3 {

namespace {

struct alignas(8) MmxTables {
    uint8_t gatherA[128], gatherB[128];      // X indices of the pre-twiddle's A and B
    int16_t preCos[128], preSin[128];        // tcos1 / tsin1 in that order
    int16_t w0r[4], w0i[4], w1r[4], w1i[4];  // first two stages, lane patterns
    int16_t win[8][64];                      // window, one row per output quarter-half
};
MmxTables mt;

inline __m64 ld(const int16_t* p) {
    __m64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void st(int16_t* p, __m64 v) { std::memcpy(p, &v, sizeof v); }

inline __m64 dbl(__m64 v) { return _mm_adds_pi16(v, v); }
inline __m64 neg(__m64 v) { return _mm_subs_pi16(_mm_setzero_si64(), v); }
inline __m64 mulhi(__m64 a, __m64 b) { return _mm_mulhi_pi16(a, b); }
// Lanes in reverse order.
inline __m64 rev4(__m64 x) {
    __m64 t = _mm_or_si64(_mm_srli_si64(x, 32), _mm_slli_si64(x, 32));
    return _mm_or_si64(_mm_srli_pi32(t, 16), _mm_slli_pi32(t, 16));
}

inline void butterfly(__m64& ar, __m64& ai, __m64& br, __m64& bi, __m64 wr, __m64 wi) {
    __m64 r2 = dbl(br), i2 = dbl(bi);
    __m64 tr = _mm_subs_pi16(mulhi(r2, wr), mulhi(i2, wi));
    __m64 ti = _mm_adds_pi16(mulhi(r2, wi), mulhi(i2, wr));
    br = _mm_subs_pi16(ar, tr);
    bi = _mm_subs_pi16(ai, ti);
    ar = _mm_adds_pi16(ar, tr);
    ai = _mm_adds_pi16(ai, ti);
}

// Four coefficients by index, paired in integer registers and moved in as
// two doublewords (no round trip through memory, which would stall on the
// narrow stores).
inline __m64 gather(const int16_t* x, const uint8_t* idx) {
    auto pair = [&](int i) {
        return static_cast<int>(static_cast<uint16_t>(x[idx[i]]) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(x[idx[i + 1]])) << 16));
    };
    return _mm_unpacklo_pi32(_mm_cvtsi32_si64(pair(0)), _mm_cvtsi32_si64(pair(2)));
}

inline __m64 window(__m64 v, const int16_t* c) { return mulhi(dbl(v), ld(c)); }

template <int Cls>
void imdct512(const int16_t* x, int16_t* out, int16_t* dl) {
    alignas(8) int16_t re[128], im[128];

    // Pre-twiddle and stages 0 .. 2, one group of eight at a time.
    const __m64 w0r = ld(mt.w0r), w0i = ld(mt.w0i);
    const __m64 w1r = ld(mt.w1r), w1i = ld(mt.w1i);
    const __m64 w2r = ld(stageTwiddleRe(2)), w2i = ld(stageTwiddleIm(2));
    for (int p = 0; p < 128; p += 8) {
        __m64 r[2], i[2];
        for (int h = 0; h < 2; ++h) {
            __m64 a = gather(x, mt.gatherA + p + 4 * h), b = gather(x, mt.gatherB + p + 4 * h);
            if (Cls == 0) {
                a = dbl(a);
                b = dbl(b);
            }
            __m64 c = ld(mt.preCos + p + 4 * h), s = ld(mt.preSin + p + 4 * h);
            r[h] = _mm_subs_pi16(mulhi(a, c), mulhi(b, s));
            i[h] = neg(_mm_adds_pi16(mulhi(a, s), mulhi(b, c)));
            if (Cls == 1) {
                r[h] = _mm_srai_pi16(r[h], 1);
                i[h] = _mm_srai_pi16(i[h], 1);
            }
        }
        butterfly(r[0], i[0], r[1], i[1], w0r, w0i);
        __m64 r0 = _mm_unpacklo_pi16(r[0], r[1]), r1 = _mm_unpackhi_pi16(r[0], r[1]);
        __m64 i0 = _mm_unpacklo_pi16(i[0], i[1]), i1 = _mm_unpackhi_pi16(i[0], i[1]);
        butterfly(r0, i0, r1, i1, w1r, w1i);
        __m64 r2 = _mm_unpacklo_pi32(r0, r1), r3 = _mm_unpackhi_pi32(r0, r1);
        __m64 i2 = _mm_unpacklo_pi32(i0, i1), i3 = _mm_unpackhi_pi32(i0, i1);
        butterfly(r2, i2, r3, i3, w2r, w2i);
        st(re + p, r2);
        st(re + p + 4, r3);
        st(im + p, i2);
        st(im + p + 4, i3);
    }

    // Stages 3 .. 6 pair whole registers.
    for (int m = 3; m < 7; ++m) {
        const int span = 1 << m;
        const int16_t* wr = stageTwiddleRe(m);
        const int16_t* wi = stageTwiddleIm(m);
        for (int g = 0; g < 128; g += 2 * span) {
            for (int k = 0; k < span; k += 4) {
                int a = g + k, b = a + span;
                __m64 ar = ld(re + a), ai = ld(im + a), br = ld(re + b), bi = ld(im + b);
                butterfly(ar, ai, br, bi, ld(wr + k), ld(wi + k));
                st(re + a, ar);
                st(im + a, ai);
                st(re + b, br);
                st(im + b, bi);
            }
        }
    }

    // Post-twiddle.
    for (int n = 0; n < 128; n += 4) {
        __m64 zr = dbl(ld(re + n)), zi = dbl(ld(im + n));
        __m64 c = ld(imdctTables.tcos1 + n), s = ld(imdctTables.tsin1 + n);
        st(re + n, _mm_adds_pi16(mulhi(zr, c), mulhi(zi, s)));
        st(im + n, _mm_subs_pi16(mulhi(zr, s), mulhi(zi, c)));
    }

    // Window, de-interleave and overlap-add, four n at a time.
    for (int n = 0; n < 64; n += 4) {
        __m64 o[8];
        o[0] = window(neg(ld(im + 64 + n)), mt.win[0] + n);
        o[1] = window(rev4(ld(re + 60 - n)), mt.win[1] + n);
        o[2] = window(neg(ld(re + n)), mt.win[2] + n);
        o[3] = window(rev4(ld(im + 124 - n)), mt.win[3] + n);
        o[4] = window(neg(ld(re + 64 + n)), mt.win[4] + n);
        o[5] = window(rev4(ld(im + 60 - n)), mt.win[5] + n);
        o[6] = window(ld(im + n), mt.win[6] + n);
        o[7] = window(neg(rev4(ld(re + 124 - n))), mt.win[7] + n);
        for (int q = 0; q < 4; ++q) {
            int16_t* dst = out + 128 * q + 2 * n;
            __m64 lo = _mm_unpacklo_pi16(o[2 * q], o[2 * q + 1]);
            __m64 hi = _mm_unpackhi_pi16(o[2 * q], o[2 * q + 1]);
            st(dst, lo);
            st(dst + 4, hi);
        }
    }
    for (int n = 0; n < 256; n += 4) {
        __m64 a = ld(out + n), t = ld(out + 256 + n);
        if (Cls == 0) {
            a = _mm_srai_pi16(a, 1);
            t = _mm_srai_pi16(t, 1);
        }
        st(out + n, _mm_adds_pi16(a, ld(dl + n)));
        st(dl + n, t);
    }
    _mm_empty();
}

}  // namespace

void prepareImdctMmxTables() {
    static const int kGroupOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int p = 0; p < 128; ++p) {
        int e = (p & ~7) + kGroupOrder[p & 7];
        int k = kBitReverse7[e];
        mt.gatherA[p] = static_cast<uint8_t>(255 - 2 * k);
        mt.gatherB[p] = static_cast<uint8_t>(2 * k);
        mt.preCos[p] = imdctTables.tcos1[k];
        mt.preSin[p] = imdctTables.tsin1[k];
    }
    for (int j = 0; j < 4; ++j) {
        mt.w0r[j] = stageTwiddleRe(0)[0];
        mt.w0i[j] = stageTwiddleIm(0)[0];
        mt.w1r[j] = stageTwiddleRe(1)[j & 1];
        mt.w1i[j] = stageTwiddleIm(1)[j & 1];
    }
    const int16_t* w = kImdctWindow;
    for (int n = 0; n < 64; ++n) {
        mt.win[0][n] = w[2 * n];
        mt.win[1][n] = w[2 * n + 1];
        mt.win[2][n] = w[128 + 2 * n];
        mt.win[3][n] = w[128 + 2 * n + 1];
        mt.win[4][n] = w[255 - 2 * n];
        mt.win[5][n] = w[254 - 2 * n];
        mt.win[6][n] = w[127 - 2 * n];
        mt.win[7][n] = w[126 - 2 * n];
    }
}

void imdct512MmxClass0(const int16_t* x, int16_t* out, int16_t* dl) { imdct512<0>(x, out, dl); }
void imdct512MmxClass1(const int16_t* x, int16_t* out, int16_t* dl) { imdct512<1>(x, out, dl); }
void imdct512MmxClass2(const int16_t* x, int16_t* out, int16_t* dl) { imdct512<2>(x, out, dl); }

}  // namespace ac3
