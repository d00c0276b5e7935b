// Source frames and guarded destinations shared by the converter tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "video/filter/converters/converter_state.h"

namespace vfilter::testing {

// Planes allocated to their exact size, so reading a byte beyond is caught by
// the sanitizer builds.
struct SourceFrame {
    uint32_t width, height, lumaPitch;
    std::vector<uint8_t> y, cb, cr;

    SourceFrame(uint32_t w, uint32_t h, uint32_t pitch = 0)
        : width(w),
          height(h),
          lumaPitch(pitch ? pitch : w),
          y(size_t{lumaPitch} * h),
          cb(size_t{lumaPitch / 2} * (h / 2)),
          cr(cb.size()) {}

    uint8_t& luma(uint32_t r, uint32_t x) { return y[size_t{r} * lumaPitch + x]; }
    uint8_t& chromaB(uint32_t r, uint32_t x) { return cb[size_t{r} * (lumaPitch / 2) + x]; }
    uint8_t& chromaR(uint32_t r, uint32_t x) { return cr[size_t{r} * (lumaPitch / 2) + x]; }

    // Uniform bytes with the clamping corners over-represented.
    void randomize(std::mt19937& rng) {
        static const uint8_t corners[] = {0, 1, 2, 15, 16, 17, 95, 96, 97, 127, 128, 129, 234, 235, 236, 254, 255};
        std::uniform_int_distribution<int> byte(0, 255), pick(0, 3), corner(0, sizeof corners - 1);
        for (auto* plane : {&y, &cb, &cr}) {
            for (auto& v : *plane) v = static_cast<uint8_t>(pick(rng) == 0 ? corners[corner(rng)] : byte(rng));
        }
    }

    void fill(uint8_t yv, uint8_t cbv, uint8_t crv) {
        std::fill(y.begin(), y.end(), yv);
        std::fill(cb.begin(), cb.end(), cbv);
        std::fill(cr.begin(), cr.end(), crv);
    }
};

constexpr uint8_t kGuardByte = 0xA5;
constexpr uint32_t kGuardBytes = 24;

// Destination rows with guard bytes before, between and after them. Rows are
// walked top-down or bottom-up as the output geometry would.
struct GuardedOutput {
    uint32_t rowBytes, rows;
    bool bottomUp;
    std::vector<uint8_t> bytes;

    GuardedOutput(uint32_t rowBytes_, uint32_t rows_, bool bottomUp_ = false)
        : rowBytes(rowBytes_),
          rows(rows_),
          bottomUp(bottomUp_),
          bytes(kGuardBytes + size_t{rows} * (rowBytes + kGuardBytes), kGuardByte) {}

    size_t pitch() const { return rowBytes + kGuardBytes; }
    // Offset of picture row r.
    size_t rowOffset(uint32_t r) const { return kGuardBytes + (bottomUp ? rows - 1 - r : r) * pitch(); }
    uint8_t* row(uint32_t r) { return bytes.data() + rowOffset(r); }

    ConverterFrameState state(SourceFrame& f) {
        ConverterFrameState s{};
        s.yPlane = f.y.data();
        s.cbPlane = f.cb.data();
        s.crPlane = f.cr.data();
        s.destination = row(0);
        s.chromaWidth = f.width / 2;
        s.height = f.height;
        s.lumaPitch = f.lumaPitch;
        s.chromaPitch = f.lumaPitch / 2;
        s.rowStep = bottomUp ? -static_cast<int32_t>(pitch() + rowBytes) : static_cast<int32_t>(kGuardBytes);
        return s;
    }

    // Number of guard bytes that no longer hold the guard value.
    size_t damagedGuards() const {
        size_t damaged = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const size_t inPitch = (i + pitch() - kGuardBytes) % pitch();
            const bool guard = i < kGuardBytes || inPitch >= rowBytes;
            damaged += guard && bytes[i] != kGuardByte;
        }
        return damaged;
    }
};

}  // namespace vfilter::testing
