/*
 * Decides whether the subpicture is on screen for a frame, and draws its run list into the frame.
 * spuShowsOnFrame updates the shown-time state as frames arrive. drawSpuRuns builds eight blend
 * states for the frame and prepares their tables. It then walks the runs with the SSE2, MMX or
 * plain blenders, chosen by cpuLevel.
 */
#include "video/filter/converters/spu_composite.h"

#include <algorithm>
#include <limits>

#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/spu_blend_kernels.h"
#include "video/filter/converters/spu_walk_body.h"

namespace vfilter {

// An active highlight shows regardless of the rest. firstShownTime 0 means nothing is showing, 1
// means a still frame with no start time yet, and any other value is the start time. Once
// firstShownTime + kSpuShowingTime falls before frameStart, it is reset to 0 and later calls
// return false. A start so late that the sum would overflow never expires.
bool spuShowsOnFrame(SpuShowState& show, bool highlightActive, int64_t frameStart) {
    if (highlightActive) return true;
    if (!show.displayOn || show.firstShownTime == 0) return false;
    if (show.compositeOn == 0 && !show.forced) return false;
    if (show.firstShownTime == 1) {
        // A re-delivered still frame has no time to count from: the unit
        // stays up, and its showing time starts with the next timed frame.
        if (frameStart != 0) show.firstShownTime = frameStart;
        return true;
    }
    if (show.stopsItself) return true;
    const bool expired = show.firstShownTime <= std::numeric_limits<int64_t>::max() - kSpuShowingTime &&
                         show.firstShownTime + kSpuShowingTime < frameStart;
    if (expired) show.firstShownTime = 0;
    return !expired;
}

namespace {

void drawWithPlainBlenders(const SpuRunList& runs, const SpuHighlight& highlight, SpuBlendState* states,
                           const SpuFrameTarget& t, int32_t rowPixels, SpuBlender blend) {
    using spu_walk::walkRuns;
    switch (t.outputFormat) {
        case kOutputYuy2: walkRuns<kOutputYuy2>(runs, highlight, states, t, rowPixels, blend); break;
        case kOutputRgb32: walkRuns<kOutputRgb32>(runs, highlight, states, t, rowPixels, blend); break;
        case kOutputRgb24: walkRuns<kOutputRgb24>(runs, highlight, states, t, rowPixels, blend); break;
        case kOutputRgb565: walkRuns<kOutputRgb565>(runs, highlight, states, t, rowPixels, blend); break;
        case kOutputRgb555: walkRuns<kOutputRgb555>(runs, highlight, states, t, rowPixels, blend); break;
        default: break;
    }
}

}  // namespace

void drawSpuRuns(const SpuRunList& runs, const SpuHighlight& highlight, const SpuDrawColours& colours,
                 const SpuFrameTarget& t) {
    const SpuBlender blend = spuBlender(t.outputFormat, t.cpuLevel);
    const uint32_t listPitch = runs.rowPitchInPixels;
    // blend is null for any format outside 0..4. Because that check comes first, the
    // kFormatBytesPerPixel lookup stays in range.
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
    for (SpuBlendState& s : states)
        if (s.k != 0) prepareSpuBlend(s, t.outputFormat);
    // For example, with width 720, pitch 2000 and bpp 3, rowPixels is min(720, 2000 / 3 = 666) =
    // 666.
    const uint32_t bpp = t.bytesPerPixel;
    // The drawable part of a row: the picture, within the row's own bytes.
    const int32_t rowPixels =
        static_cast<int32_t>(std::min<int64_t>(t.pictureWidth, t.rowPitchInBytes / static_cast<int32_t>(bpp)));
    if (t.cpuLevel >= 3)
        drawSpuRunsSse2(runs, highlight, states, t, rowPixels);
    else if (t.cpuLevel >= 0)
        drawSpuRunsMmx(runs, highlight, states, t, rowPixels);
    else
        drawWithPlainBlenders(runs, highlight, states, t, rowPixels, blend);
}

}  // namespace vfilter
