// When a unit shows: each display control sequence at the unit's time
// stamp plus its delay, a stop ending the display at its time, units
// received ahead of the screen waiting for theirs, forced units with the
// composite switch off, and still frames that carry no time.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "spu_builder.h"
#include "video/filter/converters/converter_state.h"
#include "video/filter/subpicture/subpicture_decoder.h"

using namespace vfilter;
using namespace spu_test;

namespace {

// Time stamps count 10,000,000 ticks to the second, so one tick is 100 ns.
constexpr int64_t kSecond = 10'000'000;
constexpr int64_t kFrame = 400'000;  // 25 frames a second
// Starting at 10 s leaves room for frames a second or more before the unit without going below
// zero.
constexpr int64_t t0 = 10 * kSecond;
constexpr uint32_t kWidth = 16, kHeight = 6;

// The delay (in 1,024 ticks of 90 kHz) nearest to a number of seconds, as
// spumux writes it, and the time it stands for after t.
uint16_t delayOf(double seconds) { return uint16_t(seconds * 90000 / 1024 + 0.5); }
// Delays are rounded to whole 1,024-tick steps, so expected times go through the decoder's own
// conversion. For example, delayOf(2.0) is 2 × 90000 / 1024 = 175.8, which rounds to 176.
int64_t after(int64_t t, double seconds) { return t + spuDelayTime(delayOf(seconds)); }

// A unit over columns 2..9 of rows 1..2 with value 2 opaque: its first
// sequence (after `startDelay` s) starts the display with `start`
// (0x00 forced, 0x01 normal); a second one stops it after `stop` s.
Bytes timedUnit(double startDelay, std::optional<double> stop, uint8_t start = 0x01) {
    // The two fields are encoded separately. setFields below gets the top field's offset, 4, and
    // the bottom field's offset, 4 + top.size().
    const Bytes top = encodeLines({{{3, 1}, {0, 2}}}), bottom = encodeLines({{{0, 2}}});
    // The four header bytes (unit size and control table offset) are reserved here and filled in
    // once the unit is complete.
    Bytes unit(4);
    unit.insert(unit.end(), top.begin(), top.end());
    unit.insert(unit.end(), bottom.begin(), bottom.end());
    // The control table starts right after the bitmap.
    const uint32_t table = uint32_t(unit.size());
    const Bytes commands = cat({setArea({2, 1, 9, 2}),
                                setColour(3, 2, 1, 0),
                                setContrast(15, 15, 15, 0),
                                setFields(4, uint32_t(4 + top.size())),
                                {start, 0xFF}});
    // The stop sequence begins after the first sequence's 4-byte header (delay and next offset)
    // and its commands.
    const uint32_t second = table + 4 + uint32_t(commands.size());
    // Without a stop, the first sequence's next offset points at itself, so it is the last one.
    const uint32_t next = stop ? second : table;
    const uint16_t d0 = delayOf(startDelay);
    unit.insert(unit.end(), {uint8_t(d0 >> 8), uint8_t(d0), uint8_t(next >> 8), uint8_t(next)});
    unit.insert(unit.end(), commands.begin(), commands.end());
    if (stop) {
        const uint16_t d1 = delayOf(*stop);
        // The stop sequence is delay, next (pointing at itself), 0x02 and 0xFF.
        unit.insert(unit.end(), {uint8_t(d1 >> 8), uint8_t(d1), uint8_t(second >> 8), uint8_t(second), 0x02, 0xFF});
    }
    // The size and the table offset are patched in big-endian once everything has been appended.
    unit[0] = uint8_t(unit.size() >> 8), unit[1] = uint8_t(unit.size());
    unit[2] = uint8_t(table >> 8), unit[3] = uint8_t(table);
    return unit;
}

// One scripted action. Only the fields commented with its kind are read.
struct Step {
    enum Kind { Receive, Frame, Still, Composite, Flush } kind;
    int64_t time;        // Receive: the pack's time (-1 untimed); Frame: its start; Still: the clock
    bool shown;          // Frame, Still: whether the unit is drawn on it
    Bytes unit;          // Receive
    uint32_t value = 0;  // Composite
};

Step receive(int64_t time, Bytes unit) { return {Step::Receive, time, false, std::move(unit)}; }
Step frame(int64_t time, bool shown) { return {Step::Frame, time, shown, {}}; }
Step still(int64_t clock, bool shown) { return {Step::Still, clock, shown, {}}; }
Step composite(uint32_t on) { return {Step::Composite, 0, false, {}, on}; }
Step flush() { return {Step::Flush, 0, false, {}}; }

struct TimingCase {
    const char* what;
    std::vector<Step> steps;
};

class Timing : public ::testing::Test {
protected:
    // Only palette entry 2 has a non-zero luma. Pixels of value 2 therefore write non-zero bytes,
    // and everything else stays zero.
    void SetUp() override {
        d->reset();
        d->typeAccepted();
        SpuPaletteEntry palette[16] = {};
        palette[2] = {0, 235, 128, 128};
        d->setPalette(palette, sizeof palette);
    }
    // Draws one frame in the format and tells whether the unit's opaque
    // pixel (row 1, column 5) was written.
    bool drawn(int32_t format, int64_t now, int64_t frameStart) {
        // Bytes per pixel for each output format, indexed by the format's value.
        static const uint32_t bytes[5] = {2, 4, 3, 2, 2};
        const uint32_t bpp = bytes[format];
        std::vector<uint8_t> f(kWidth * kHeight * bpp, 0);
        // advance applies the sequences that are due by now before drawing.
        d->advance(now, {kWidth, int32_t(kHeight)});
        d->composite({f.data(), f.size(), format, int32_t(kWidth * bpp), bpp, false, kWidth, kHeight, 0}, frameStart);
        // The frame starts out all zero, so any non-zero byte of the pixel at (row 1 × kWidth +
        // column 5) × bpp means the unit was drawn.
        for (uint32_t i = 0; i < bpp; ++i)
            if (f[(kWidth + 5) * bpp + i] != 0) return true;
        return false;
    }
    // Calls SetUp again so that each case and format starts from a reset decoder with the palette
    // loaded, even though they all share one fixture.
    void play(const TimingCase& c, int32_t format) {
        SetUp();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // The pack is built before the switch because a case label cannot jump past an
            // initialised variable.
            const Bytes pack = s.kind == Step::Receive ? packAround(s.unit) : Bytes{};
            switch (s.kind) {
                case Step::Receive:
                    d->receivePack(pack.data(), pack.size(), {kWidth, int32_t(kHeight)},
                                   s.time >= 0 ? &s.time : nullptr);
                    break;
                case Step::Frame:
                    EXPECT_EQ(drawn(format, s.time, s.time), s.shown)
                        << c.what << ", format " << format << ", step " << i << ": frame at "
                        << double(s.time - t0) / kSecond << " s";
                    break;
                case Step::Still:
                    // A still frame passes a frame start of 0 with the clock as now, the same way
                    // SubpictureInputPin::composite treats a re-delivered still.
                    EXPECT_EQ(drawn(format, s.time, 0), s.shown)
                        << c.what << ", format " << format << ", step " << i << ": still at "
                        << double(s.time - t0) / kSecond << " s";
                    break;
                case Step::Composite: d->setComposite(s.value); break;
                case Step::Flush:
                    // The same two calls that EndFlush makes on the pin.
                    d->clearHighlightAndDisplay();
                    d->dropPending();
                    break;
            }
        }
    }
    std::unique_ptr<SubpictureDecoder> d = std::make_unique<SubpictureDecoder>();
};

TEST_F(Timing, EachSequenceTakesEffectAtTheUnitsTimePlusItsDelay) {
    // The stops are measured with after(), because the rounded delay lands slightly off whole
    // seconds.
    const int64_t stop2 = after(t0, 2.0), stop7 = after(t0, 7.0);
    // Together the cases show several rules. A unit without a stop lasts 5 s from its first frame,
    // while a stop set later than that is still kept. A newer unit cancels the older one's stop. A
    // forced start (0x00) ignores the composite switch.
    const TimingCase cases[] = {
        {"received ahead, shown from its start to its stop",
         {receive(t0, timedUnit(0, 2.0)), frame(t0 - kSecond, false), frame(t0 - kFrame, false), frame(t0, true),
          frame(stop2 - kFrame, true), frame(stop2, false), frame(stop2 + 3 * kSecond, false)}},
        {"longer than 5 s: on to its own stop",
         {receive(t0, timedUnit(0, 7.0)), frame(t0, true), frame(t0 + 6 * kSecond, true), frame(stop7 - kFrame, true),
          frame(stop7, false)}},
        {"without a stop: 5 s from its first frame",
         {receive(t0, timedUnit(0, std::nullopt)), frame(t0, true), frame(t0 + 5 * kSecond, true),
          frame(t0 + 5 * kSecond + kFrame, false)}},
        {"a delay on the first sequence defers the start",
         {receive(t0, timedUnit(1.0, 3.0)), frame(t0, false), frame(after(t0, 1.0) - kFrame, false),
          frame(after(t0, 1.0), true), frame(after(t0, 3.0), false)}},
        {"several units ahead, each at its own time",
         {receive(t0, timedUnit(0, 1.0)), receive(t0 + 2 * kSecond, timedUnit(0, 1.0)),
          receive(t0 + 4 * kSecond, timedUnit(0, 1.0)), frame(t0, true), frame(t0 + kSecond + kFrame, false),
          frame(t0 + 2 * kSecond, true), frame(t0 + 3 * kSecond + kFrame, false), frame(t0 + 4 * kSecond, true),
          frame(t0 + 5 * kSecond + kFrame, false)}},
        {"a later unit replaces the current one, whose stop no longer counts",
         {receive(t0, timedUnit(0, 4.0)), receive(t0 + kSecond, timedUnit(0, std::nullopt)), frame(t0, true),
          frame(t0 + kSecond, true), frame(t0 + 4.5 * kSecond, true)}},
        {"a new unit first drawn on a re-delivered still frame stays up",
         {receive(t0, timedUnit(0, 3.0)), still(t0 - kFrame, false), still(t0 + kFrame, true),
          still(t0 + kSecond, true), still(after(t0, 3.0) - kFrame, true), still(after(t0, 3.0), false)}},
        {"a forced unit shows with the composite switch off, a normal one does not",
         {composite(0), receive(t0, timedUnit(0, 1.0, 0x00)), receive(t0 + 2 * kSecond, timedUnit(0, 1.0)),
          frame(t0, true), frame(t0 + kSecond + kFrame, false), frame(t0 + 2 * kSecond, false)}},
        {"switched on just before its start, the unit shows",
         {composite(0), receive(t0, timedUnit(0, 2.0)), frame(t0 - kFrame, false), composite(1), frame(t0, true)}},
        {"untimed: on at once, its stop counted from the first frame after",
         {receive(-1, timedUnit(0, 1.0)), frame(t0, true), frame(after(t0, 1.0) - kFrame, true),
          frame(after(t0, 1.0), false)}},
        {"a flush drops the units still waiting",
         {receive(t0 + kSecond, timedUnit(0, 1.0)), flush(), frame(t0 + kSecond, false)}},
    };
    // Every case is played on each output format from kOutputYuy2 to kOutputRgb555.
    for (int32_t format = kOutputYuy2; format <= kOutputRgb555; ++format)
        for (const TimingCase& c : cases) play(c, format);
}

TEST_F(Timing, MoreUnitsThanWaitingSlotsBringTheOldestForward) {
    // The reader never runs that far ahead; when it does, nothing is lost
    // but the oldest unit's wait.
    for (uint32_t i = 0; i <= kSpuPendingUnits; ++i) {
        const Bytes pack = packAround(timedUnit(0, 0.5));
        const int64_t at = t0 + i * kSecond;
        d->receivePack(pack.data(), pack.size(), {kWidth, int32_t(kHeight)}, &at);
    }
    // Making the first unit take effect freed a slot, so exactly kSpuPendingUnits units are still
    // waiting.
    EXPECT_EQ(d->pendingCount, kSpuPendingUnits);
    EXPECT_TRUE(d->show.displayOn) << "the first unit took effect to make room";
    EXPECT_TRUE(drawn(kOutputRgb32, t0 + kSecond, t0 + kSecond)) << "the second at its own time";
    // The second unit starts at t0 + 1 s and stops after delayOf(0.5) = 44 steps, which is about
    // 0.5 s. It is therefore gone by t0 + 1.6 s.
    EXPECT_FALSE(drawn(kOutputRgb32, t0 + 1.6 * kSecond, t0 + 1.6 * kSecond));
}

}  // namespace
