/*
 * Turns received packs into on-screen subpicture state. Complete units either take effect at once
 * or wait in a ring of kSpuPendingUnits slots, ordered by arrival. advance() then runs each unit's
 * display control sequences as their delays come due, and swaps in the waiting unit at the head
 * when its first sequence is due. Those sequences write control, runs and the contrast values, and
 * the palette and highlight properties feed the same colour tables through refreshColours().
 * composite() only reads runs, highlight, colours and show, so the latest receivePack/advance
 * result is what gets drawn.
 */
#include "video/filter/subpicture/subpicture_decoder.h"

#include <cstdint>
#include <cstring>

#include "video/filter/subpicture/spu_pack.h"

namespace vfilter {

namespace {

// Low byte first: bytes {0x34, 0x12} give 0x1234.
uint16_t littleWord(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

// Zeroes every byte of the object, so gather.length, pendingCount and current.size all start at 0.
void SubpictureDecoder::reset() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

bool SubpictureDecoder::receivePack(const uint8_t* data, size_t length, const SpuPictureLayout& layout,
                                    const int64_t* start) {
    const SpuPayload payload = findSubpicturePayload(data, length);
    if (!payload.found) return false;
    // The time stamp is taken only from the pack that begins a unit; later packs of the same unit
    // do not move it.
    if (gather.length == 0) {
        gatherTimed = start != nullptr;
        gatherStart = start ? *start : 0;
    }
    // Returns false until the gatherer reports a whole unit.
    if (gatherSpuPayload(gather, data + payload.offset, payload.length) != SpuGatherResult::Complete) return false;
    // Bytes gathered beyond the unit's own size are not part of it.
    const uint32_t size = gatheredUnitSize(gather);
    // Emptying the gatherer makes the next pack start a new unit and record its own time.
    // gather.buffer is still read below, before any later pack can overwrite it.
    gather.length = 0;
    // An untimed unit is queued rather than applied while others wait, so it cannot jump ahead of
    // them. At the head of the queue it counts as already due (see advance).
    if (!gatherTimed && pendingCount == 0) {
        // No time to wait for: the unit's first sequence takes effect now.
        takeUnit(gather.buffer, size, false, 0);
        runSequence(layout);
        return true;
    }
    // With the ring full, the oldest unit takes effect now. For example, with first 2 and count 8
    // the pop leaves first 3 and count 7. The tail below is then (3 + 7) % 8 = 2, the slot just
    // emptied, whose bytes takeUnit has already copied.
    if (pendingCount == kSpuPendingUnits) takeOldestPending(layout);
    SpuPendingUnit& p = pending[(pendingFirst + pendingCount) % kSpuPendingUnits];
    ++pendingCount;
    p.timed = gatherTimed;
    p.size = size;
    std::memcpy(p.bytes, gather.buffer, size);
    const SpuSequenceList list = listDisplaySequences(p.bytes, size);
    // due is the time stamp plus the first sequence's delay, or the bare time stamp when the unit
    // lists no sequences.
    p.due = gatherStart + (list.count ? spuDelayTime(list.delays[0]) : 0);
    return true;
}

void SubpictureDecoder::takeUnit(const uint8_t* bytes, uint32_t size, bool timed, int64_t start) {
    // The copy is skipped when the caller passes the current unit's own buffer.
    if (bytes != current.bytes) std::memcpy(current.bytes, bytes, size);
    current.size = size;
    current.sequences = listDisplaySequences(current.bytes, size);
    current.next = 0;
    current.anchored = timed;
    current.anchor = start;
    show.stopsItself = current.sequences.stops;
    show.firstShownTime = 1;
}

void SubpictureDecoder::runSequence(const SpuPictureLayout& layout) {
    // Nothing left in the unit: no-op.
    if (current.next >= current.sequences.count) return;
    SpuSequenceResult sequence;
    const SpuUnitResult r = applySpuSequence(current.bytes, current.size, current.sequences.offsets[current.next],
                                             control, layout, runs, sequence);
    ++current.next;
    // A sequence cut off by the unit's end ends the unit's sequences.
    if (!sequence.complete) current.next = current.sequences.count;
    // Contrast is copied after every sequence, while the colour tables are rebuilt only when the
    // sequence set colour indices.
    for (int i = 0; i < 4; ++i) colours.normalContrast[i] = control.contrast[i];
    if (r.colourSet) refreshColours();
    show.displayOn = control.displayOn;
    show.forced = control.forced;
    if (sequence.started) show.firstShownTime = 1;
}

void SubpictureDecoder::takeOldestPending(const SpuPictureLayout& layout) {
    SpuPendingUnit& p = pending[pendingFirst];
    pendingFirst = (pendingFirst + 1) % kSpuPendingUnits;
    --pendingCount;
    const SpuSequenceList list = listDisplaySequences(p.bytes, p.size);
    // Subtracting the first delay again gives back the unit's time stamp, so every delay of the
    // unit counts from the same anchor.
    takeUnit(p.bytes, p.size, p.timed, p.due - (list.count ? spuDelayTime(list.delays[0]) : 0));
    runSequence(layout);
}

void SubpictureDecoder::advance(int64_t now, const SpuPictureLayout& layout) {
    // An untimed unit is anchored at the first advance, so that its first delay falls on `now` and
    // later delays count from this frame.
    if (current.size && !current.anchored && current.sequences.count) {
        current.anchored = true;
        current.anchor = now - spuDelayTime(current.sequences.delays[0]);
    }
    constexpr int64_t kNever = INT64_MAX;
    // Each pass either increments current.next or pops one waiting unit, so the loop ends.
    for (;;) {
        const int64_t nextDue = current.size && current.next < current.sequences.count
                                    ? current.anchor + spuDelayTime(current.sequences.delays[current.next])
                                    : kNever;
        int64_t waitingDue = kNever;
        // An untimed unit at the head gets INT64_MIN and is taken on the first pass.
        if (pendingCount) waitingDue = pending[pendingFirst].timed ? pending[pendingFirst].due : INT64_MIN;
        // A unit whose time has come replaces the current one, whose
        // sequences due at the same time or before are carried out first.
        if (nextDue <= now && nextDue <= waitingDue) {
            runSequence(layout);
        } else if (waitingDue <= now) {
            takeOldestPending(layout);
            // An untimed unit taken here counts its later delays from this frame.
            if (!current.anchored) current.anchored = true, current.anchor = now;
        } else {
            break;
        }
    }
}

void SubpictureDecoder::dropPending() {
    pendingCount = 0;
    // The current unit and its runs stay, but none of its remaining sequences will run.
    current.next = current.sequences.count;
}

bool SubpictureDecoder::setPalette(const void* data, size_t size) {
    if (!data || size < kSpuPaletteBytes) return false;
    // Only the first kSpuPaletteBytes are read; a larger buffer's extra bytes are ignored.
    std::memcpy(palette, data, kSpuPaletteBytes);
    refreshColours();
    return true;
}

bool SubpictureDecoder::setHighlight(const void* data, size_t size) {
    if (!data || size < kSpuHighlightBytes) return false;
    const uint8_t* h = static_cast<const uint8_t*>(data);
    std::memcpy(highlightRecord, h, kSpuHighlightBytes);
    // Record layout as read here: word 0 nonzero means active, words at 12..18 give the rectangle,
    // and bytes 20..23 hold colour and contrast nibbles.
    highlight.active = littleWord(h) != 0;
    highlight.startX = littleWord(h + 12);
    highlight.startY = littleWord(h + 14);
    highlight.stopX = littleWord(h + 16);
    highlight.stopY = littleWord(h + 18);
    const uint8_t* colcon = h + 20;
    // Byte 21 holds pixels 0 and 1 (low nibble first), and byte 20 holds pixels 2 and 3. For
    // example, byte 21 = 0x21 gives indices 1 and 2. Contrast uses bytes 23 and 22 in the same
    // way.
    highlightColourIndex[0] = colcon[1] & 15, highlightColourIndex[1] = colcon[1] >> 4;
    highlightColourIndex[2] = colcon[0] & 15, highlightColourIndex[3] = colcon[0] >> 4;
    uint32_t* k = colours.highlightContrast;
    k[0] = colcon[3] & 15u, k[1] = colcon[3] >> 4u, k[2] = colcon[2] & 15u, k[3] = colcon[2] >> 4u;
    refreshColours();
    return true;
}

void SubpictureDecoder::typeAccepted() {
    // Display is cleared in both control and show, so a later sequence must start it again.
    control.displayOn = show.displayOn = false;
    show.compositeOn = 1;
    dropPending();
}

void SubpictureDecoder::clearHighlightAndDisplay() {
    std::memset(highlightRecord, 0, sizeof highlightRecord);
    highlight = SpuHighlight{};
    // The runs and the waiting units are left as they are.
    control.displayOn = show.displayOn = false;
}

void SubpictureDecoder::composite(const SpuFrameTarget& target, int64_t frameStart) {
    // Whether to draw depends on the show state, whether the highlight is active, and the frame's
    // start time.
    if (!spuShowsOnFrame(show, highlight.active, frameStart)) return;
    drawSpuRuns(runs, highlight, colours, target);
}

// Both colour sets come from the one palette, so a change to the palette, control.colourIndex or
// highlightColourIndex needs this call.
void SubpictureDecoder::refreshColours() {
    colours.normal = spuColourSet(palette, control.colourIndex);
    colours.highlight = spuColourSet(palette, highlightColourIndex);
}

}  // namespace vfilter
