#include "video/filter/subpicture/subpicture_decoder.h"

#include <cstring>

#include "video/filter/subpicture/spu_pack.h"

namespace vfilter {

namespace {

uint16_t littleWord(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

void SubpictureDecoder::reset() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

bool SubpictureDecoder::receivePack(const uint8_t* data, size_t length, const SpuPictureLayout& layout) {
    const SpuPayload payload = findSubpicturePayload(data, length);
    if (!payload.found) return false;
    if (gatherSpuPayload(gather, data + payload.offset, payload.length) != SpuGatherResult::Complete) return false;
    // Bytes gathered beyond the unit's own size are not part of it.
    const SpuUnitResult r = applySpuUnit(gather.buffer, gatheredUnitSize(gather), control, layout, runs);
    for (int i = 0; i < 4; ++i) colours.normalContrast[i] = control.contrast[i];
    if (r.colourSet) refreshColours();
    show.displayOn = control.displayOn;
    show.firstShownTime = 1;
    gather.length = 0;
    return true;
}

bool SubpictureDecoder::setPalette(const void* data, size_t size) {
    if (!data || size < kSpuPaletteBytes) return false;
    std::memcpy(palette, data, kSpuPaletteBytes);
    refreshColours();
    return true;
}

bool SubpictureDecoder::setHighlight(const void* data, size_t size) {
    if (!data || size < kSpuHighlightBytes) return false;
    const uint8_t* h = static_cast<const uint8_t*>(data);
    std::memcpy(highlightRecord, h, kSpuHighlightBytes);
    highlight.active = littleWord(h) != 0;
    highlight.startX = littleWord(h + 12);
    highlight.startY = littleWord(h + 14);
    highlight.stopX = littleWord(h + 16);
    highlight.stopY = littleWord(h + 18);
    const uint8_t* colcon = h + 20;
    highlightColourIndex[0] = colcon[1] & 15, highlightColourIndex[1] = colcon[1] >> 4;
    highlightColourIndex[2] = colcon[0] & 15, highlightColourIndex[3] = colcon[0] >> 4;
    uint32_t* k = colours.highlightContrast;
    k[0] = colcon[3] & 15u, k[1] = colcon[3] >> 4u, k[2] = colcon[2] & 15u, k[3] = colcon[2] >> 4u;
    refreshColours();
    return true;
}

void SubpictureDecoder::typeAccepted() {
    control.displayOn = show.displayOn = false;
    show.compositeOn = 1;
}

void SubpictureDecoder::clearHighlightAndDisplay() {
    std::memset(highlightRecord, 0, sizeof highlightRecord);
    highlight = SpuHighlight{};
    control.displayOn = show.displayOn = false;
}

void SubpictureDecoder::composite(const SpuFrameTarget& target, int64_t frameStart) {
    if (!spuShowsOnFrame(show, highlight.active, frameStart)) return;
    drawSpuRuns(runs, highlight, colours, target);
}

void SubpictureDecoder::refreshColours() {
    colours.normal = spuColourSet(palette, control.colourIndex);
    colours.highlight = spuColourSet(palette, highlightColourIndex);
}

}  // namespace vfilter
