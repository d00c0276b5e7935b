#include "video/filter/converters/spu_composite.h"

#include <algorithm>
#include <limits>

#include "video/filter/converters/converter_state.h"

namespace vfilter {

bool spuShowsOnFrame(SpuShowState& show, bool highlightActive, int64_t frameStart) {
    if (highlightActive) return true;
    if (!show.displayOn || show.compositeOn == 0 || show.firstShownTime == 0) return false;
    if (show.firstShownTime == 1) {
        show.firstShownTime = frameStart;
        return true;
    }
    const bool expired = show.firstShownTime <= std::numeric_limits<int64_t>::max() - kSpuShowingTime &&
                         show.firstShownTime + kSpuShowingTime < frameStart;
    if (expired) show.firstShownTime = 0;
    return !expired;
}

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

}  // namespace

void drawSpuRuns(const SpuRunList& runs, const SpuHighlight& highlight, const SpuDrawColours& colours,
                 const SpuFrameTarget& t) {
    const SpuBlender blend = spuBlender(t.outputFormat);
    const uint32_t listPitch = runs.rowPitchInPixels;
    if (!blend || !t.frame || listPitch == 0 || t.rowPitchInBytes <= 0 || t.pictureHeight <= 0 || t.pictureWidth <= 0 ||
        t.bytesPerPixel != kFormatBytesPerPixel[t.outputFormat])
        return;
    // Every run's colour and contrast, normal [0..3] and highlighted [4..7],
    // looked up once per frame: one consistent set for the whole frame.
    SpuBlendState states[8];
    for (uint32_t v = 0; v < 4; ++v) {
        states[v] = spuBlendState(colours.normal, v, colours.normalContrast[v], true);
        states[4 + v] = spuBlendState(colours.highlight, v, colours.highlightContrast[v], true);
    }
    const uint32_t bpp = t.bytesPerPixel;
    // The drawable part of a row: the picture, within the row's own bytes.
    const int32_t rowPixels =
        static_cast<int32_t>(std::min<int64_t>(t.pictureWidth, t.rowPitchInBytes / static_cast<int32_t>(bpp)));
    auto piece = [&](size_t rowOffset, int32_t first, int32_t last, uint32_t value, bool lit) {
        if (last <= first) return;
        SpuBlendState& s = states[(lit ? 4 : 0) + (value & 3)];
        if (s.k == 0) return;
        const size_t offset = rowOffset + size_t(first) * bpp;
        // YUY2 pairs follow the buffer's four-byte grid.
        s.startsPair = (offset & 3) == 0;
        blend(t.frame + offset, last - first, s);
    };
    RowTracker tracker(listPitch);
    const uint32_t count = std::min(runs.count, kSpuRunCapacity - 1);
    uint32_t position = 0;
    for (uint32_t e = 0; e <= count; ++e) {
        const int32_t length = runs.lengths[e];
        const uint32_t value = runs.colours[e];
        const uint32_t end = position + static_cast<uint32_t>(length);
        if (value == kSpuTransparent) {
            position = end;
            continue;
        }
        if (end >= runs.endPosition) break;
        uint32_t row, column;
        tracker.locate(position, row, column);
        position = end;
        if (length <= 0 || row >= uint32_t(t.pictureHeight) || column >= uint32_t(rowPixels)) continue;
        const int32_t first = static_cast<int32_t>(column);
        const int32_t last = static_cast<int32_t>(std::min<int64_t>(int64_t(first) + length, rowPixels));
        const uint32_t frameRow = t.flipActive ? uint32_t(t.pictureHeight) - 1 - row : row;
        const size_t rowOffset = size_t(frameRow) * size_t(t.rowPitchInBytes);
        // The whole row must lie in the buffer; a buffer too short for the
        // picture loses the rows it cannot hold.
        if (rowOffset + size_t(rowPixels) * bpp > t.size) continue;
        const bool rowLit = highlight.active && int64_t(row) >= highlight.startY && int64_t(row) <= highlight.stopY;
        if (!rowLit) {
            piece(rowOffset, first, last, value, false);
            continue;
        }
        // Columns startX..stopX-1 are highlighted, the rest normal.
        const int32_t litFirst = std::clamp(highlight.startX, first, last);
        const int32_t litLast = std::clamp(std::max(highlight.stopX, highlight.startX), first, last);
        piece(rowOffset, first, litFirst, value, false);
        piece(rowOffset, litFirst, litLast, value, true);
        piece(rowOffset, litLast, last, value, false);
    }
}

}  // namespace vfilter
