// Drawing a decoded subpicture onto a delivered output frame: the rule that
// decides whether this frame shows it, and the walk over the run list that
// splits runs at the button highlight and bounds every run to the frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "video/filter/converters/spu_blend.h"
#include "video/filter/converters/spu_colours.h"
#include "video/filter/converters/spu_run_list.h"

namespace vfilter {

// A subpicture without highlight that never stops itself is shown for 5 s
// of stream time from the first timed frame it is drawn on.
constexpr int64_t kSpuShowingTime = 50'000'000;

struct SpuShowState {
    bool displayOn;
    uint32_t compositeOn;
    // 0: nothing to show; 1: a new unit not drawn on a timed frame yet; else
    // the start time of the first timed frame the unit was drawn on.
    int64_t firstShownTime;
    bool forced;       // started by a forced start: shown with the composite switch off too
    bool stopsItself;  // the unit holds its own stop of display: no 5 s limit
};

// Whether the frame starting at frameStart (0 for a re-delivered still frame)
// shows the subpicture; moves the showing time on. A highlight shows it
// regardless and leaves the showing time alone.
bool spuShowsOnFrame(SpuShowState& show, bool highlightActive, int64_t frameStart);

// The colours and contrasts a frame is drawn with, normal and highlighted.
struct SpuDrawColours {
    SpuColourSet normal;
    SpuColourSet highlight;
    uint32_t normalContrast[4];
    uint32_t highlightContrast[4];
};

// The output buffer and its layout at the time of drawing.
struct SpuFrameTarget {
    uint8_t* frame;  // first byte of the buffer
    size_t size;
    int32_t outputFormat;     // 0..4; anything else draws nothing
    int32_t rowPitchInBytes;  // buffer bytes from one picture row to the next
    uint32_t bytesPerPixel;
    bool flipActive;  // picture row 0 is the buffer's last row
    int32_t pictureWidth;
    int32_t pictureHeight;
    int32_t cpuLevel;  // picks the blenders (spuBlender); all levels draw the same bytes
};

// Walks the run list over the frame. Positions are read with the row length
// the list was made for; a run is cut at the end of its picture row, runs on
// rows below the picture are skipped, and nothing is written outside
// [frame, frame + size).
void drawSpuRuns(const SpuRunList& runs, const SpuHighlight& highlight, const SpuDrawColours& colours,
                 const SpuFrameTarget& target);

}  // namespace vfilter
