// The packed body of the subpicture blenders, written once over the operand
// width: `Ops` supplies the instructions of one set (MMX or SSE2). Only the
// kernel files include it.
//
// Byte formats (YUY2, RGB32, RGB24) blend every byte as (add + old * weight)
// >> 4 with add and weight read from the state's tables at the run's place
// in the pattern; the 16-bit formats take their fields apart, blend each one
// on its own (so no fraction bits reach the field below) and put them back.
// A run's last operand ends where the run ends, overlapping the one before;
// runs shorter than an operand go one byte or one pixel at a time. The
// bodies leave the packed state in use: their callers clear it (Ops::finish).
#pragma once

#include <cstdint>
#include <cstring>

#include "video/filter/converters/spu_blend.h"

// Internal linkage: each kernel file gets its own copy, compiled with its own
// instruction set.
namespace vfilter::spu_body {
namespace {

inline uint32_t wrapped(uint32_t at) { return at >= kSpuPatternPeriod ? at - kSpuPatternPeriod : at; }

template <class Ops>
inline typename Ops::V blendWords(typename Ops::V v, const uint16_t* add, const uint16_t* weight) {
    return Ops::template srli16<4>(Ops::add16(Ops::mullo16(v, Ops::load(weight)), Ops::load(add)));
}

// One operand of the run from the bytes as they were, with table position `at`.
template <class Ops, bool Fill>
inline typename Ops::V byteOperand(const uint8_t* p, const SpuBlendState& s, uint32_t at) {
    using V = typename Ops::V;
    constexpr uint32_t W = Ops::kBytes;
    if constexpr (Fill) return Ops::load(s.fillBytes + at);
    const V old = Ops::load(p), zero = Ops::zero();
    const V lo = blendWords<Ops>(Ops::unpackLo8(old, zero), s.addWords + at, s.weightWords + at);
    const V hi = blendWords<Ops>(Ops::unpackHi8(old, zero), s.addWords + at + W / 2, s.weightWords + at + W / 2);
    return Ops::pack16(lo, hi);
}

template <class Ops, bool Fill>
inline typename Ops::V byteHalfOperand(const uint8_t* p, const SpuBlendState& s, uint32_t at) {
    using V = typename Ops::V;
    if constexpr (Fill) return Ops::loadHalf(s.fillBytes + at);
    const V lo = blendWords<Ops>(Ops::unpackLo8(Ops::loadHalf(p), Ops::zero()), s.addWords + at, s.weightWords + at);
    return Ops::pack16(lo, lo);
}

// `bytes` bytes from table position `at` (0..kSpuPatternPeriod-1). Whole
// operands only, three to a step (3 W bytes hold whole periods of every
// pattern, so each step reads the same three table places). The last
// operand ends where the run ends and may overlap the one before it: it is
// formed first, from the bytes as they were, and stored last. Runs shorter
// than an operand go one byte at a time.
template <class Ops, bool Fill>
inline void blendBytesOf(uint8_t* p, uint32_t bytes, const SpuBlendState& s, uint32_t at) {
    using V = typename Ops::V;
    constexpr uint32_t W = Ops::kBytes;
    if (bytes >= W) {
        const uint32_t rest = bytes & (W - 1);
        uint8_t* const endAddress = p + bytes - W;
        V end{};
        if (rest) end = byteOperand<Ops, Fill>(endAddress, s, wrapped(at + (bytes - W) % (3 * W)));
        uint32_t whole = bytes / W;
        for (; whole >= 3; whole -= 3, p += 3 * W) {
            Ops::store(p, byteOperand<Ops, Fill>(p, s, at));
            Ops::store(p + W, byteOperand<Ops, Fill>(p + W, s, at + W));
            Ops::store(p + 2 * W, byteOperand<Ops, Fill>(p + 2 * W, s, at + 2 * W));
        }
        if (whole >= 1) Ops::store(p, byteOperand<Ops, Fill>(p, s, at));
        if (whole == 2) Ops::store(p + W, byteOperand<Ops, Fill>(p + W, s, at + W));
        if (rest) Ops::store(endAddress, end);
        return;
    }
    if constexpr (Ops::kHalfStep) {
        if (bytes >= W / 2) {
            const uint32_t rest = bytes - W / 2;
            const V first = byteHalfOperand<Ops, Fill>(p, s, at);
            const V end = byteHalfOperand<Ops, Fill>(p + rest, s, at + rest);
            Ops::storeHalf(p, first);
            Ops::storeHalf(p + rest, end);
            return;
        }
    }
    for (uint32_t i = 0; i < bytes; ++i)
        p[i] = Fill ? s.fillBytes[at + i] : uint8_t((s.addWords[at + i] + p[i] * s.weightWords[at + i]) >> 4);
}

template <class Ops>
inline void blendBytes(uint8_t* p, uint32_t bytes, const SpuBlendState& s, uint32_t at) {
    if (s.k == 15)
        blendBytesOf<Ops, true>(p, bytes, s, at);
    else
        blendBytesOf<Ops, false>(p, bytes, s, at);
}

template <class Ops>
inline void blendYuy2(uint8_t* p, int32_t count, const SpuBlendState& s) {
    if (count <= 0 || s.k == 0) return;
    // A run that starts on the second pixel of a pair starts two bytes into the pattern.
    blendBytes<Ops>(p, uint32_t(count) * 2, s, s.startsPair ? 0 : 2);
}

template <class Ops>
inline void blendRgb32(uint8_t* p, int32_t count, const SpuBlendState& s) {
    if (count <= 0 || s.k == 0) return;
    blendBytes<Ops>(p, uint32_t(count) * 4, s, 0);
}

template <class Ops>
inline void blendRgb24(uint8_t* p, int32_t count, const SpuBlendState& s) {
    if (count <= 0 || s.k == 0) return;
    blendBytes<Ops>(p, uint32_t(count) * 3, s, 0);
}

inline uint16_t load16(const uint8_t* p) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

inline void store16(uint8_t* p, uint32_t w) {
    const uint16_t v = uint16_t(w);
    std::memcpy(p, &v, 2);
}

// Whole operands over `bytes` bytes of 16-bit pixels, the last one ending at
// the run's end (as for the byte formats); `f` forms an operand's new pixels
// from its old ones, `scalar` one pixel's.
template <class Ops, class F, class S>
inline void wordRun(uint8_t* p, uint32_t bytes, F f, S scalar) {
    using V = typename Ops::V;
    constexpr uint32_t W = Ops::kBytes;
    if (bytes >= W) {
        const uint32_t rest = bytes & (W - 1);
        for (uint32_t n = bytes / W; n > 1; --n, p += W) Ops::store(p, f(Ops::load(p)));
        const V last = f(Ops::load(p));
        if (rest == 0) {
            Ops::store(p, last);
            return;
        }
        const V end = f(Ops::load(p + rest));
        Ops::store(p, last);
        Ops::store(p + rest, end);
        return;
    }
    if constexpr (Ops::kHalfStep) {
        if (bytes >= W / 2) {
            const uint32_t rest = bytes - W / 2;
            const V first = f(Ops::loadHalf(p)), end = f(Ops::loadHalf(p + rest));
            Ops::storeHalf(p, first);
            Ops::storeHalf(p + rest, end);
            return;
        }
    }
    for (; bytes; bytes -= 2, p += 2) store16(p, scalar(load16(p)));
}

// 16-bit pixels: red at RedShift (5 bits), green at 5 (GreenBits), blue at 0.
template <class Ops, int RedShift, int GreenBits>
inline void blendPixelWords(uint8_t* p, int32_t count, uint32_t colour, int32_t k) {
    using V = typename Ops::V;
    constexpr uint32_t greenMask = (1u << GreenBits) - 1;
    if (count <= 0 || k == 0) return;
    const uint32_t bytes = uint32_t(count) * 2;
    if (k == 15) {
        const V c = Ops::set16(colour);
        wordRun<Ops>(
            p, bytes, [&](V) { return c; }, [&](uint32_t) { return colour; });
        return;
    }
    const uint32_t ik = uint32_t(16 - k);
    const uint32_t cr = (colour >> RedShift & 31) * uint32_t(k), cg = (colour >> 5 & greenMask) * uint32_t(k),
                   cb = (colour & 31) * uint32_t(k);
    const V weight = Ops::set16(ik), red = Ops::set16(cr), green = Ops::set16(cg), blue = Ops::set16(cb);
    const V five = Ops::set16(31), six = Ops::set16(greenMask);
    auto blend = [&](V w) {
        V r = Ops::and_(Ops::template srli16<RedShift>(w), five);
        V g = Ops::and_(Ops::template srli16<5>(w), six);
        V b = Ops::and_(w, five);
        r = Ops::template srli16<4>(Ops::add16(Ops::mullo16(r, weight), red));
        g = Ops::template srli16<4>(Ops::add16(Ops::mullo16(g, weight), green));
        b = Ops::template srli16<4>(Ops::add16(Ops::mullo16(b, weight), blue));
        return Ops::or_(Ops::or_(Ops::template slli16<RedShift>(r), Ops::template slli16<5>(g)), b);
    };
    auto one = [&](uint32_t w) {
        const uint32_t r = ((w >> RedShift & 31) * ik + cr) >> 4, g = ((w >> 5 & greenMask) * ik + cg) >> 4,
                       b = ((w & 31) * ik + cb) >> 4;
        return r << RedShift | g << 5 | b;
    };
    wordRun<Ops>(p, bytes, blend, one);
}

}  // namespace
}  // namespace vfilter::spu_body
