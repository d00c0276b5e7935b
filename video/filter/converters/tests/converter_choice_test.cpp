// Which entry the settings choose, and how the picture adjustment is broadcast.
#include <gtest/gtest.h>

#include "video/filter/converters/converter_choice.h"
#include "video/filter/converters/converter_table.h"
#include "video/filter/converters/picture_adjust.h"

namespace vfilter {
namespace {

// One setting of the selector's inputs and the table entry it must yield.
struct ChoiceCase {
    int32_t deinterlaceMode;
    bool blendAllowed;
    int cpuLevel;
    int brightness, contrast;
    int entry;
};

// Entries come in groups of four: 0..3 without blending, 4..7 blending at levels 2 and 3, and
// 8..11 blending at levels 0 and 1. Within a group, add 1 when brightness is nonzero and 2 when
// contrast is not 128, so brightness 5 with contrast 0 gives 3.
const ChoiceCase kChoices[] = {
    // Initial settings: blending until film is detected.
    {0, true, 2, 0, 128, 4},
    {0, true, 3, 0, 128, 4},
    {0, true, 0, 0, 128, 8},
    {0, true, 1, 0, 128, 8},
    // Film detected in auto mode.
    {0, false, 2, 0, 128, 0},
    {0, false, 0, 0, 128, 0},
    // Adjustment bits in every group.
    {2, true, 2, -1, 128, 1},
    {2, true, 2, 0, 127, 2},
    {2, true, 2, 5, 0, 3},
    {1, false, 3, -1, 128, 5},
    {1, false, 3, 0, 127, 6},
    {1, false, 3, 127, 255, 7},
    {1, true, 0, -1, 128, 9},
    {1, true, 1, 0, 127, 10},
    {1, true, 0, -128, 129, 11},
    // Mode 1 blends even after film detection; other modes never blend.
    {1, false, 0, 0, 128, 8},
    {2, true, 0, 0, 128, 0},
    {-1, true, 2, 0, 128, 0},
    {7, true, 3, 0, 128, 0},
};

TEST(ConverterChoice, EntryFollowsModeFilmStateProcessorAndAdjustment) {
    const OutputConverterTable& table = outputConverterTable(0);
    for (const ChoiceCase& c : kChoices) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.deinterlaceMode << " blendAllowed " << c.blendAllowed
                                          << " level " << c.cpuLevel << " b " << c.brightness << " c " << c.contrast);
        PictureAdjustConstants adjust{};
        // A negative brightness cast to uint8_t becomes its two's-complement byte, which
        // setPictureAdjust reads as signed (0x9C is -100 below).
        setPictureAdjust(adjust, static_cast<uint8_t>(c.contrast), static_cast<uint8_t>(c.brightness));
        EXPECT_EQ(converterEntry(converterGroup(c.deinterlaceMode, c.blendAllowed, c.cpuLevel), adjust), c.entry);
        for (int row = 0; row < kOutputFormatCount; ++row) {
            // The entry index is the same for every format row, so the selected converter must
            // match each row at that index.
            EXPECT_EQ(selectConverter(table.rows[row], c.deinterlaceMode, c.blendAllowed, c.cpuLevel, adjust),
                      table.rows[row][c.entry]);
        }
    }
}

TEST(ConverterChoice, AllZeroConstantsBeforeTheFirstAdjustmentChooseUnadjusted) {
    const PictureAdjustConstants untouched{};
    // Value-initialized constants select each group's base entry, although contrast 0 set through
    // setPictureAdjust counts as adjusted (entry 3 above).
    EXPECT_EQ(converterEntry(kGroupNoBlend, untouched), 0);
    EXPECT_EQ(converterEntry(kGroupBlendHalves, untouched), 8);
}

TEST(PictureAdjust, LanesHoldTheSignedBrightnessAndUnsignedContrast) {
    PictureAdjustConstants k{};
    setPictureAdjust(k, 200, 0x9C);  // brightness byte 0x9C is -100
    // 200 differs from 128 and -100 from 0, so both flags are set and each lane holds the value:
    // four words and eight bytes.
    EXPECT_TRUE(k.contrastActive);
    EXPECT_TRUE(k.brightnessActive);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(k.contrastWords[i], 200);
        EXPECT_EQ(k.brightnessWords[i], -100);
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(k.brightnessBytes[i], -100);

    setPictureAdjust(k, 128, 0);
    EXPECT_FALSE(k.contrastActive);
    EXPECT_FALSE(k.brightnessActive);
    // The extremes pass unchanged into the last lane.
    setPictureAdjust(k, 255, 0x7F);
    EXPECT_EQ(k.contrastWords[3], 255);
    EXPECT_EQ(k.brightnessWords[3], 127);
}

}  // namespace
}  // namespace vfilter
