// The walk over a run list, written once over the blender it calls, so each
// kernel file builds it with its own blenders inlined (see drawSpuRuns).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/output_geometry.h"
#include "video/filter/converters/spu_composite.h"

// Internal linkage: each kernel file gets its own copy, compiled with its own
// instruction set.
namespace vfilter::spu_walk {
namespace {

// Where a position lies: row and column for the list's row length. Positions
// mostly grow by less than a row, so the row is followed by steps and found
// by division only after a jump.
class RowTracker {
public:
    explicit RowTracker(uint32_t pitch) : pitch_(pitch) {}
    void locate(uint32_t position, uint32_t& row, uint32_t& column) {
        const uint32_t into = position - rowStart_;
        if (position >= rowStart_ && into < 2 * pitch_) {
            if (into >= pitch_) rowStart_ += pitch_, ++row_;
        } else {
            row_ = position / pitch_;
            rowStart_ = row_ * pitch_;
        }
        row = row_;
        column = position - rowStart_;
    }

private:
    uint32_t pitch_;
    uint32_t row_ = 0;
    uint32_t rowStart_ = 0;
};

// Draws every visible run of a target of format Format with
// `blend(address, count, state)`; states[0..3] are the normal colours of the
// pixel values, [4..7] the highlighted ones, each prepared for the format.
// rowPixels is the drawable part of a row; the caller has checked the target.
template <int Format, class Blend>
inline void walkRuns(const SpuRunList& runs, const SpuHighlight& highlight, SpuBlendState* states,
                     const SpuFrameTarget& t, int32_t rowPixels, Blend blend) {
    constexpr uint32_t bpp = kFormatBytesPerPixel[Format];
    uint8_t* const frame = t.frame;
    // A piece of a row, columns first..last-1 (first < last), in state s.
    auto piece = [&](size_t rowOffset, int32_t first, int32_t last, SpuBlendState& s) {
        if (s.k == 0) return;
        const size_t offset = rowOffset + size_t(first) * bpp;
        // YUY2 pairs follow the buffer's four-byte grid.
        if constexpr (Format == kOutputYuy2) s.startsPair = (offset & 3) == 0;
        blend(frame + offset, last - first, s);
    };
    RowTracker tracker(runs.rowPitchInPixels);
    const uint32_t count = std::min(runs.count, kSpuRunCapacity - 1);
    const uint32_t endPosition = runs.endPosition;
    const bool highlightActive = highlight.active;
    // The picture rows this buffer holds, by the converter's rule: flipped,
    // picture row 0 is the last of them.
    const uint64_t rowsHeld =
        pictureRowsInBuffer(uint64_t(t.pictureHeight), uint64_t(t.rowPitchInBytes), uint64_t(rowPixels) * bpp, t.size);
    // What every run of one row shares, worked out when the walk enters the row.
    uint32_t currentRow = 0;
    bool rowKnown = false, rowDrawn = false, rowLit = false;
    size_t rowOffset = 0;
    uint32_t position = 0;
    for (uint32_t e = 0; e <= count; ++e) {
        const int32_t length = runs.lengths[e];
        const uint32_t value = runs.colours[e];
        const uint32_t end = position + static_cast<uint32_t>(length);
        if (value == kSpuTransparent) {
            position = end;
            continue;
        }
        if (end >= endPosition) break;
        SpuBlendState& normal = states[value & 3];
        // Nothing to draw (the background at contrast 0, mostly) and no
        // highlight to split it: the row need not even be found.
        if (!highlightActive && normal.k == 0) {
            position = end;
            continue;
        }
        uint32_t row, column;
        tracker.locate(position, row, column);
        position = end;
        if (length <= 0) continue;
        if (!rowKnown || row != currentRow) {
            rowKnown = true, currentRow = row;
            // A buffer too short for the picture loses the rows it cannot hold.
            rowDrawn = row < rowsHeld;
            const uint64_t frameRow = rowDrawn && t.flipActive ? rowsHeld - 1 - row : row;
            rowOffset = size_t(frameRow * uint64_t(t.rowPitchInBytes));
            rowLit = highlightActive && int64_t(row) >= highlight.startY && int64_t(row) <= highlight.stopY;
        }
        if (!rowDrawn || column >= uint32_t(rowPixels)) continue;
        const int32_t first = static_cast<int32_t>(column);
        const int32_t last = static_cast<int32_t>(std::min<int64_t>(int64_t(first) + length, rowPixels));
        if (!rowLit) {
            piece(rowOffset, first, last, normal);
            continue;
        }
        // Columns startX..stopX-1 are highlighted, the rest normal.
        SpuBlendState& lit = states[4 + (value & 3)];
        const int32_t litFirst = std::clamp(highlight.startX, first, last);
        const int32_t litLast = std::clamp(std::max(highlight.stopX, highlight.startX), first, last);
        if (first < litFirst) piece(rowOffset, first, litFirst, normal);
        if (litFirst < litLast) piece(rowOffset, litFirst, litLast, lit);
        if (litLast < last) piece(rowOffset, litLast, last, normal);
    }
}

}  // namespace
}  // namespace vfilter::spu_walk
