// The 512-point transform with SSE2: eight 16-bit lanes, otherwise the
// arithmetic of the MMX build and the reference, lane by lane.
//
// Layout: each group of sixteen elements is gathered as logical
// 0 8 4 12 2 10 6 14 | the same plus one, so the first four stages run on
// register pairs with word, doubleword and quadword interleaves between
// them and leave the group in natural order; the last three stages pair
// whole registers.
#include <emmintrin.h>

#include "audio/ac3/ac3_imdct.h"

namespace ac3 {

namespace {

// X indices of the pre-twiddle's A and B in each group's lane order, known
// at compile time: with the gather loops unrolled every coefficient comes in
// by one insert from a fixed offset.
constexpr int kGroupOrder[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
constexpr int gatherK(int p) { return kBitReverse7[(p & ~15) + kGroupOrder[p & 15]]; }
struct GatherIndices {
    uint8_t a[128], b[128];
};
constexpr GatherIndices makeGatherIndices() {
    GatherIndices g{};
    for (int p = 0; p < 128; ++p) {
        g.a[p] = static_cast<uint8_t>(255 - 2 * gatherK(p));
        g.b[p] = static_cast<uint8_t>(2 * gatherK(p));
    }
    return g;
}
constexpr GatherIndices kGather = makeGatherIndices();

struct alignas(16) Sse2Tables {
    int16_t preCos[128], preSin[128];
    int16_t w0r[8], w0i[8], w1r[8], w1i[8], w2r[8], w2i[8];
    int16_t win[8][64];
};
Sse2Tables st2;

inline __m128i ld(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void st(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i dbl(__m128i v) { return _mm_adds_epi16(v, v); }
inline __m128i neg(__m128i v) { return _mm_subs_epi16(_mm_setzero_si128(), v); }
inline __m128i mulhi(__m128i a, __m128i b) { return _mm_mulhi_epi16(a, b); }
inline __m128i rev8(__m128i x) {
    x = _mm_shufflelo_epi16(x, 0x1B);
    x = _mm_shufflehi_epi16(x, 0x1B);
    return _mm_shuffle_epi32(x, 0x4E);
}

inline void butterfly(__m128i& ar, __m128i& ai, __m128i& br, __m128i& bi, __m128i wr, __m128i wi) {
    __m128i r2 = dbl(br), i2 = dbl(bi);
    __m128i tr = _mm_subs_epi16(mulhi(r2, wr), mulhi(i2, wi));
    __m128i ti = _mm_adds_epi16(mulhi(r2, wi), mulhi(i2, wr));
    br = _mm_subs_epi16(ar, tr);
    bi = _mm_subs_epi16(ai, ti);
    ar = _mm_adds_epi16(ar, tr);
    ai = _mm_adds_epi16(ai, ti);
}

// Eight coefficients by index, inserted lane by lane (no round trip
// through memory, which would stall on the narrow stores).
[[gnu::always_inline]] inline __m128i gather(const int16_t* x, const uint8_t* idx) {
    __m128i v = _mm_cvtsi32_si128(static_cast<uint16_t>(x[idx[0]]));
    v = _mm_insert_epi16(v, x[idx[1]], 1);
    v = _mm_insert_epi16(v, x[idx[2]], 2);
    v = _mm_insert_epi16(v, x[idx[3]], 3);
    v = _mm_insert_epi16(v, x[idx[4]], 4);
    v = _mm_insert_epi16(v, x[idx[5]], 5);
    v = _mm_insert_epi16(v, x[idx[6]], 6);
    return _mm_insert_epi16(v, x[idx[7]], 7);
}

inline __m128i window(__m128i v, const int16_t* c) { return mulhi(dbl(v), ld(c)); }

// One of stages 4 and 5, loops unrolled (the spans are known).
template <int M>
[[gnu::always_inline]] inline void stage(int16_t* re, int16_t* im) {
    constexpr int span = 1 << M;
    const int16_t* wr = stageTwiddleRe(M);
    const int16_t* wi = stageTwiddleIm(M);
#pragma GCC unroll 8
    for (int g = 0; g < 128; g += 2 * span) {
#pragma GCC unroll 4
        for (int k = 0; k < span; k += 8) {
            const int a = g + k, b = a + span;
            __m128i ar = ld(re + a), ai = ld(im + a), br = ld(re + b), bi = ld(im + b);
            butterfly(ar, ai, br, bi, ld(wr + k), ld(wi + k));
            st(re + a, ar);
            st(im + a, ai);
            st(re + b, br);
            st(im + b, bi);
        }
    }
}

[[gnu::always_inline]] inline void postTwiddle(int16_t* re, int16_t* im, int n, __m128i zr, __m128i zi) {
    zr = dbl(zr);
    zi = dbl(zi);
    const __m128i c = ld(imdctTables.tcos1 + n), s = ld(imdctTables.tsin1 + n);
    st(re + n, _mm_adds_epi16(mulhi(zr, c), mulhi(zi, s)));
    st(im + n, _mm_subs_epi16(mulhi(zr, s), mulhi(zi, c)));
}

template <int Cls>
void imdct512(const int16_t* x, int16_t* out, int16_t* dl) {
    alignas(16) int16_t re[128], im[128];

    // Pre-twiddle and stages 0 .. 3, one group of sixteen at a time.
    const __m128i w0r = ld(st2.w0r), w0i = ld(st2.w0i);
    const __m128i w1r = ld(st2.w1r), w1i = ld(st2.w1i);
    const __m128i w2r = ld(st2.w2r), w2i = ld(st2.w2i);
    const __m128i w3r = ld(stageTwiddleRe(3)), w3i = ld(stageTwiddleIm(3));
#pragma GCC unroll 8
    for (int p = 0; p < 128; p += 16) {
        __m128i r[2], i[2];
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            __m128i a = gather(x, kGather.a + p + 8 * h), b = gather(x, kGather.b + p + 8 * h);
            if (Cls == 0) {
                a = dbl(a);
                b = dbl(b);
            }
            __m128i c = ld(st2.preCos + p + 8 * h), s = ld(st2.preSin + p + 8 * h);
            r[h] = _mm_subs_epi16(mulhi(a, c), mulhi(b, s));
            i[h] = neg(_mm_adds_epi16(mulhi(a, s), mulhi(b, c)));
            if (Cls == 1) {
                r[h] = _mm_srai_epi16(r[h], 1);
                i[h] = _mm_srai_epi16(i[h], 1);
            }
        }
        butterfly(r[0], i[0], r[1], i[1], w0r, w0i);
        __m128i r0 = _mm_unpacklo_epi16(r[0], r[1]), r1 = _mm_unpackhi_epi16(r[0], r[1]);
        __m128i i0 = _mm_unpacklo_epi16(i[0], i[1]), i1 = _mm_unpackhi_epi16(i[0], i[1]);
        butterfly(r0, i0, r1, i1, w1r, w1i);
        __m128i r2 = _mm_unpacklo_epi32(r0, r1), r3 = _mm_unpackhi_epi32(r0, r1);
        __m128i i2 = _mm_unpacklo_epi32(i0, i1), i3 = _mm_unpackhi_epi32(i0, i1);
        butterfly(r2, i2, r3, i3, w2r, w2i);
        __m128i r4 = _mm_unpacklo_epi64(r2, r3), r5 = _mm_unpackhi_epi64(r2, r3);
        __m128i i4 = _mm_unpacklo_epi64(i2, i3), i5 = _mm_unpackhi_epi64(i2, i3);
        butterfly(r4, i4, r5, i5, w3r, w3i);
        st(re + p, r4);
        st(re + p + 8, r5);
        st(im + p, i4);
        st(im + p + 8, i5);
    }

    // Stages 4 .. 6 pair whole registers; the last one is followed at once
    // by the post-twiddle of both halves, still in registers.
    stage<4>(re, im);
    stage<5>(re, im);
    {
        const int16_t* wr = stageTwiddleRe(6);
        const int16_t* wi = stageTwiddleIm(6);
#pragma GCC unroll 8
        for (int a = 0; a < 64; a += 8) {
            const int b = a + 64;
            __m128i ar = ld(re + a), ai = ld(im + a), br = ld(re + b), bi = ld(im + b);
            butterfly(ar, ai, br, bi, ld(wr + a), ld(wi + a));
            postTwiddle(re, im, a, ar, ai);
            postTwiddle(re, im, b, br, bi);
        }
    }

    // Window and de-interleave, eight n at a time, with the overlap-add:
    // the first half adds the delay row, the second half becomes it (class
    // 0 undoes its input doubling in both). Each n reads the delay before it
    // writes the same places.
#pragma GCC unroll 2
    for (int n = 0; n < 64; n += 8) {
        __m128i o[8];
        o[0] = window(neg(ld(im + 64 + n)), st2.win[0] + n);
        o[1] = window(rev8(ld(re + 56 - n)), st2.win[1] + n);
        o[2] = window(neg(ld(re + n)), st2.win[2] + n);
        o[3] = window(rev8(ld(im + 120 - n)), st2.win[3] + n);
        o[4] = window(neg(ld(re + 64 + n)), st2.win[4] + n);
        o[5] = window(rev8(ld(im + 56 - n)), st2.win[5] + n);
        o[6] = window(ld(im + n), st2.win[6] + n);
        o[7] = window(neg(rev8(ld(re + 120 - n))), st2.win[7] + n);
        auto undoDoubling = [](__m128i v) { return Cls == 0 ? _mm_srai_epi16(v, 1) : v; };
#pragma GCC unroll 2
        for (int q = 0; q < 2; ++q) {
            const int at = 128 * q + 2 * n;
            const __m128i a0 = _mm_unpacklo_epi16(o[2 * q], o[2 * q + 1]);
            const __m128i a1 = _mm_unpackhi_epi16(o[2 * q], o[2 * q + 1]);
            const __m128i t0 = _mm_unpacklo_epi16(o[2 * q + 4], o[2 * q + 5]);
            const __m128i t1 = _mm_unpackhi_epi16(o[2 * q + 4], o[2 * q + 5]);
            st(out + at, _mm_adds_epi16(undoDoubling(a0), ld(dl + at)));
            st(out + at + 8, _mm_adds_epi16(undoDoubling(a1), ld(dl + at + 8)));
            st(out + 256 + at, t0);
            st(out + 256 + at + 8, t1);
            st(dl + at, undoDoubling(t0));
            st(dl + at + 8, undoDoubling(t1));
        }
    }
}

}  // namespace

void prepareImdctSse2Tables() {
    for (int p = 0; p < 128; ++p) {
        const int k = gatherK(p);
        st2.preCos[p] = imdctTables.tcos1[k];
        st2.preSin[p] = imdctTables.tsin1[k];
    }
    for (int j = 0; j < 8; ++j) {
        st2.w0r[j] = stageTwiddleRe(0)[0];
        st2.w0i[j] = stageTwiddleIm(0)[0];
        st2.w1r[j] = stageTwiddleRe(1)[j & 1];
        st2.w1i[j] = stageTwiddleIm(1)[j & 1];
        st2.w2r[j] = stageTwiddleRe(2)[j & 3];
        st2.w2i[j] = stageTwiddleIm(2)[j & 3];
    }
    const int16_t* w = kImdctWindow;
    for (int n = 0; n < 64; ++n) {
        st2.win[0][n] = w[2 * n];
        st2.win[1][n] = w[2 * n + 1];
        st2.win[2][n] = w[128 + 2 * n];
        st2.win[3][n] = w[128 + 2 * n + 1];
        st2.win[4][n] = w[255 - 2 * n];
        st2.win[5][n] = w[254 - 2 * n];
        st2.win[6][n] = w[127 - 2 * n];
        st2.win[7][n] = w[126 - 2 * n];
    }
}

void imdct512Sse2Class0(const int16_t* x, int16_t* out, int16_t* dl) { imdct512<0>(x, out, dl); }
void imdct512Sse2Class1(const int16_t* x, int16_t* out, int16_t* dl) { imdct512<1>(x, out, dl); }
void imdct512Sse2Class2(const int16_t* x, int16_t* out, int16_t* dl) { imdct512<2>(x, out, dl); }

}  // namespace ac3
