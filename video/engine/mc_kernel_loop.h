// The row loop that every prediction kernel shares, written once over the
// byte average of its family. Included only by the kernel files, which are
// built with different instruction-set flags: everything here has internal
// linkage, so no file can be handed another file's copy by the linker.
#pragma once

#include <mmintrin.h>

#include <cstring>

#include "video/engine/mc_kernels.h"

namespace mpeg2::mc_detail {
namespace {

inline __m64 load8(const uint8_t* p) {
    __m64 v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void store8(uint8_t* p, __m64 v) { std::memcpy(p, &v, 8); }

// One prediction of kWidth (8 or 16) columns for half-sample case kHalf
// (bit 0 vertical, bit 1 horizontal), stored or averaged into the
// destination. A vertical half carries the previous source row's (horizontal)
// result over, so each source row is read once.
template <int kWidth, int kHalf, bool kAverage, class Average>
inline void predictBlock(Average average) {
    constexpr int kParts = kWidth / 8;
    constexpr bool kVertical = (kHalf & 1) != 0;
    constexpr bool kHorizontal = (kHalf & 2) != 0;
    const uint8_t* source = mcKernelArgs.source;
    uint8_t* destination = mcKernelArgs.destination;
    const int sourcePitch = mcKernelArgs.sourcePitch;
    const int destinationPitch = mcKernelArgs.destinationPitch;
    const int rowCount = mcKernelArgs.rowCount;

    auto sourceRow = [&](const uint8_t* row, int part) {
        if constexpr (kHorizontal) {
            return average(load8(row + 8 * part), load8(row + 8 * part + 1));
        } else {
            return load8(row + 8 * part);
        }
    };

    __m64 carried[kParts];
    if constexpr (kVertical) {
        for (int part = 0; part < kParts; ++part) carried[part] = sourceRow(source, part);
    }
    for (int row = 0; row < rowCount; ++row) {
        for (int part = 0; part < kParts; ++part) {
            __m64 p;
            if constexpr (kVertical) {
                const __m64 next = sourceRow(source + sourcePitch, part);
                p = average(carried[part], next);
                carried[part] = next;
            } else {
                p = sourceRow(source, part);
            }
            uint8_t* out = destination + part * kLumaRightOffset;
            if constexpr (kAverage) p = average(p, load8(out));
            store8(out, p);
        }
        source += sourcePitch;
        destination += destinationPitch;
    }
}

}  // namespace
}  // namespace mpeg2::mc_detail
