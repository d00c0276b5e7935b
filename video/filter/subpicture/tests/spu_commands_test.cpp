/*
 * Exercises the display control parser on units laid out by hand. walkDisplayControl follows the
 * chain of sequences and reports how many it walked and which field offsets it saw.
 * listDisplaySequences gives each sequence's offset and delay, and runDisplaySequence applies one
 * sequence. The remaining tests check how the command bytes map to colour, contrast, area and
 * fields, and when applySpuUnit decodes the bitmap or leaves the old runs in place.
 */
#include <gtest/gtest.h>

#include <memory>

#include "spu_builder.h"
#include "video/filter/subpicture/spu_unit.h"

using namespace vfilter;
using namespace spu_test;

namespace {

// A unit of header bytes followed by sequences laid out by hand.
struct Sequence {
    uint32_t next;  // offset of the next sequence (its own offset for the last)
    Bytes commands;
};

// Header bytes 0..1 give the unit's total size and bytes 2..3 the first sequence's offset. Each
// sequence is a zero delay, the next offset big-endian, and its commands. Offsets must be worked
// out by hand: each sequence is 4 bytes plus its commands.
Bytes unitOf(const std::vector<Sequence>& sequences, uint32_t first = 4) {
    Bytes unit(first, 0);
    for (const Sequence& s : sequences) {
        unit.insert(unit.end(), {0, 0, uint8_t(s.next >> 8), uint8_t(s.next)});
        unit.insert(unit.end(), s.commands.begin(), s.commands.end());
    }
    unit[0] = uint8_t(unit.size() >> 8), unit[1] = uint8_t(unit.size());
    unit[2] = uint8_t(first >> 8), unit[3] = uint8_t(first);
    return unit;
}

struct WalkCase {
    const char* what;
    std::vector<Sequence> sequences;
    bool displayOn;
    // How many sequences the walk visited, counting the one it stopped on.
    uint32_t sequencesWalked;
    uint32_t top;  // from a SET_DSPXA, 0 without
};

TEST(DisplayControl, CommandsAndChains) {
    // In the loop case, the first sequence is 4 + 1 bytes, so the second starts at 9. The second
    // points back to 4, and its SET_DSPXA (0x06) reports top 9. In the cut-off case, 0x06 needs
    // four argument bytes and only two remain.
    const WalkCase cases[] = {
        {"start of display", {{4, {0x01, 0xFF}}}, true, 1, 0},
        {"forced start of display", {{4, {0x00, 0xFF}}}, true, 1, 0},
        {"stop of display", {{4, {0x02, 0xFF}}}, false, 1, 0},
        // 4 + 2 bytes: the second sequence starts at 10.
        {"a stop in a later sequence ends the display", {{10, {0x01, 0xFF}}, {10, {0x02, 0xFF}}}, false, 2, 0},
        // 4 + 4 + 4 bytes: the second sequence starts at 12.
        {"command 7 ends its sequence, the chain goes on",
         {{12, {0x07, 0x01, 0xFF, 0xFF}}, {12, {0x01, 0xFF}}},
         true,
         2,
         0},
        {"a sequence pointing to itself is the last", {{4, {0xFF}}, {4, {0x01, 0xFF}}}, false, 1, 0},
        {"a loop ends at the first sequence walked again", {{9, {0xFF}}, {4, {0x06, 0, 9, 0, 10, 0xFF}}}, false, 2, 9},
        {"a pointer past the unit ends the walk", {{500, {0x01, 0xFF}}}, true, 1, 0},
        {"a command cut off by the unit's end ends the walk", {{4, {0x06, 0, 9}}}, false, 1, 0},
        {"the unit's end ends the commands", {{4, {0x01}}}, true, 1, 0},
    };
    for (const WalkCase& c : cases) {
        const Bytes unit = unitOf(c.sequences);
        SpuControl control{};
        const SpuWalkResult r = walkDisplayControl(unit.data(), uint32_t(unit.size()), control);
        EXPECT_EQ(control.displayOn, c.displayOn) << c.what;
        EXPECT_EQ(r.sequences, c.sequencesWalked) << c.what;
        EXPECT_EQ(r.topOffset, c.top) << c.what;
    }
}

TEST(DisplayControl, SequencesListedWithTheirDelays) {
    // Delays 0 and 0x1234; a forced start, then a stop.
    Bytes unit = unitOf({{10, {0x00, 0xFF}}, {10, {0x02, 0xFF}}});
    // Bytes 10..11 are the second sequence's delay, big-endian.
    unit[10] = 0x12, unit[11] = 0x34;
    const SpuSequenceList list = listDisplaySequences(unit.data(), uint32_t(unit.size()));
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list.offsets[0], 4u);
    EXPECT_EQ(list.offsets[1], 10u);
    EXPECT_EQ(list.delays[0], 0);
    EXPECT_EQ(list.delays[1], 0x1234);
    EXPECT_TRUE(list.stops);
    // 1,024 ticks of 90 kHz: 113,777 units of 100 ns.
    EXPECT_EQ(spuDelayTime(1), 113777);
    SpuControl c{};
    // Offset 4 holds the forced start (0x00), which sets both displayOn and forced.
    const SpuSequenceResult first = runDisplaySequence(unit.data(), uint32_t(unit.size()), 4, c);
    EXPECT_TRUE(first.started);
    EXPECT_TRUE(c.displayOn && c.forced);
    const SpuSequenceResult second = runDisplaySequence(unit.data(), uint32_t(unit.size()), 10, c);
    EXPECT_TRUE(second.stopped);
    EXPECT_FALSE(c.displayOn);
}

TEST(DisplayControl, ColourContrastAndAreaNibbles) {
    const Bytes unit = unitOf({{4, cat({setColour(0xA, 0xB, 0xC, 0xD),
                                        setContrast(1, 2, 3, 4),
                                        setArea({0x123, 0x456, 0x789, 0xABC}),
                                        setFields(0x1234, 0x5678),
                                        {0xFF}})}});
    SpuControl c{};
    const SpuWalkResult r = walkDisplayControl(unit.data(), uint32_t(unit.size()), c);
    EXPECT_TRUE(r.colourSet);
    // setColour writes pixel 3's nibble first, so colourIndex[0] gets the last one, 0xD. Contrast
    // is reversed the same way.
    EXPECT_EQ((std::vector<int>{c.colourIndex[0], c.colourIndex[1], c.colourIndex[2], c.colourIndex[3]}),
              (std::vector<int>{0xD, 0xC, 0xB, 0xA}));
    EXPECT_EQ((std::vector<uint32_t>{c.contrast[0], c.contrast[1], c.contrast[2], c.contrast[3]}),
              (std::vector<uint32_t>{4, 3, 2, 1}));
    // The area's 12-bit values are packed across three bytes per axis, as setArea lays them out.
    EXPECT_EQ(c.areaX1, 0x123);
    EXPECT_EQ(c.areaX2, 0x789);
    EXPECT_EQ(c.areaY1, 0x456);
    EXPECT_EQ(c.areaY2, 0xABC);
    EXPECT_EQ(r.topOffset, 0x1234u);
    EXPECT_EQ(r.bottomOffset, 0x5678u);
}

// Field offsets decide whether the bitmap is decoded; otherwise the run
// list keeps what it had.
struct FieldCase {
    const char* what;
    bool withFields;
    // For example, -4 on top gives offset 0, and +bottom.size() on bottom moves it onto the
    // sequence table.
    int32_t topDelta, bottomDelta;  // added to the real offsets
    uint32_t pitch;
    bool decoded;
};

TEST(DisplayControl, UnsoundFieldOffsetsOrNoFormatKeepThePreviousRuns) {
    const Bytes top = encodeLines({{{0, 1}}});
    const Bytes bottom = encodeLines({{{0, 2}}});
    const FieldCase cases[] = {
        {"sound offsets", true, 0, 0, 16, true},
        {"no SET_DSPXA", false, 0, 0, 16, false},
        {"top offset zero", true, -4, 0, 16, false},
        {"bottom equal to top", true, 0, -int32_t(top.size()), 16, false},
        {"bottom at the sequence table", true, 0, int32_t(bottom.size()), 16, false},
        {"no output format yet", true, 0, 0, 0, false},
    };
    for (const FieldCase& c : cases) {
        // The 0x01 start of display follows the area, so displayOn must be true whether or not the
        // bitmap is decoded.
        Bytes cmds = cat({setArea({2, 1, 5, 2}), {0x01}});
        if (c.withFields)
            cmds = cat({cmds, setFields(uint32_t(4 + c.topDelta), uint32_t(4 + int32_t(top.size()) + c.bottomDelta))});
        // false: buildUnit adds no SET_DSPXA of its own, only the closing 0xFF, so only the one
        // built above with the deltas counts.
        const Bytes unit = buildUnit(top, bottom, cmds, false);
        auto runs = std::make_unique<SpuRunList>();
        // The list is left with a count of 7; if it still reads 7 afterwards, it was not touched.
        runs->count = 7;  // what a previous unit left
        SpuControl control{};
        // A pitch of 0 stands for no output format yet.
        const SpuUnitResult r = applySpuUnit(unit.data(), uint32_t(unit.size()), control, {c.pitch, 4}, *runs);
        EXPECT_EQ(r.bitmapDecoded, c.decoded) << c.what;
        EXPECT_EQ(runs->count == 7, !c.decoded) << c.what;
        EXPECT_TRUE(control.displayOn) << c.what;
    }
}

}  // namespace
