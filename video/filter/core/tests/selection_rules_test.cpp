#include <gtest/gtest.h>

#include "video/filter/core/film_detection.h"
#include "video/filter/core/picture_selection.h"
#include "video/filter/core/still_rule.h"

using namespace vfilter;

namespace {

TEST(PictureSelection, FilterByState) {
    // rows: state; columns: I, P, B
    const bool passes[4][3] = {
        {false, false, false},
        {true, false, false},
        {true, true, false},
        {true, true, true},
    };
    for (int state = 0; state < 4; ++state)
        for (int type = 1; type <= 3; ++type)
            EXPECT_EQ(picturePasses(state, type), passes[state][type - 1]) << state << "," << type;
}

TEST(PictureSelection, StreamStartingWithBPicturesAfterAFlush) {
    // B B I B B P B B P: only what passes is decoded; the first shown frame
    // is the I picture, with its time, when the P picture is decoded.
    const int types[] = {3, 3, 1, 3, 3, 2, 3, 3, 2};
    const int64_t times[] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    int32_t state = kWaitIntra;
    ReferenceTimes refs;
    std::vector<int64_t> shown;
    for (int i = 0; i < 9; ++i) {
        if (!picturePasses(state, types[i])) continue;
        if (types[i] != kPictureB) noteReferencePicture(refs, times[i]);
        const int64_t t = displayTime(refs, types[i], times[i]);
        const bool deliver = state == kRunning || stateAfterPicture(state) == kRunning;
        state = stateAfterPicture(state);
        if (deliver) shown.push_back(t);
    }
    // The last P picture shows the P picture before it.
    EXPECT_EQ(shown, (std::vector<int64_t>{30, 70, 80, 60}));
}

TEST(FilmDetection, FirstRepeatFirstFieldFrameOnly) {
    FilmDetectState s;
    EXPECT_FALSE(noteDeliveredFrame(s, false));
    EXPECT_TRUE(noteDeliveredFrame(s, true));
    EXPECT_TRUE(s.filmDetected);
    EXPECT_FALSE(s.blendAllowed);
    EXPECT_FALSE(noteDeliveredFrame(s, true));  // disarmed

    FilmDetectState automatic = s;
    rearmForAutomaticMode(automatic);
    EXPECT_TRUE(automatic.detectArmed && automatic.blendAllowed && automatic.filmDetected);

    FilmDetectState valueZero = s;
    rearmForFilmDetectionReset(valueZero);
    EXPECT_TRUE(valueZero.detectArmed);
    EXPECT_FALSE(valueZero.filmDetected);
    EXPECT_FALSE(valueZero.blendAllowed);

    rearmAfterFullReset(s);
    EXPECT_TRUE(s.detectArmed && s.blendAllowed && !s.filmDetected);
}

TEST(StillRule, StallAfterDiscontinuity) {
    StillTicks t;
    t.lastDiscontinuity = 1000;
    t.lastDelivery = 1000;
    t.lastReceive = 1000;
    t.dataSinceDelivery = true;
    EXPECT_FALSE(stillDue(t, 1100));  // 100 ms is not more than 100
    EXPECT_TRUE(stillDue(t, 1101));
    t.dataSinceDelivery = true;
    t.lastReceive = 1050;
    EXPECT_FALSE(stillDue(t, 1149));  // data flowed 99 ms ago
    EXPECT_TRUE(stillDue(t, 1150));
    t.dataSinceDelivery = false;
    EXPECT_TRUE(stillDue(t, 1120));
    EXPECT_TRUE(stillDue(t, 3000));   // discontinuity 2,000 ms ago
    EXPECT_FALSE(stillDue(t, 3001));  // none in the last 2,000 ms
}

TEST(StillRule, ASubpictureChangeShowsOnALongStill) {
    // A menu cell of more than two seconds: its stall begins after the
    // discontinuity's window; a new highlight must still reach the screen.
    StillTicks t;
    t.lastDiscontinuity = 1000;
    t.lastDelivery = 3050;
    t.lastReceive = 3000;
    struct Case {
        const char* name;
        uint32_t now;
        bool changed;
        bool due;
    } cases[] = {
        {"long still, nothing changed", 3200, false, false},
        {"long still, a new highlight", 3200, true, true},
        {"a new highlight while pictures still flow", 3100, true, false},
        {"a new highlight long after", 60000, true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(stillDue(t, c.now, c.changed), c.due) << c.name;
}

TEST(StillRule, TickWrapAround) {
    StillTicks t;
    t.lastDiscontinuity = 0xFFFFFF00u;
    t.lastDelivery = 0xFFFFFF00u;
    EXPECT_TRUE(stillDue(t, 0x00000010u));  // 272 ms later, across the wrap
}

}  // namespace
