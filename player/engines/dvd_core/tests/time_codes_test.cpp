#include "../time_codes.h"

#include <gtest/gtest.h>

using namespace dvdcore;

TEST(DvdTimeCodes, BcdBothWays) {
    struct Case {
        uint32_t code;
        uint32_t seconds;
    } cases[] = {
        {0x00452301, 5025},    // 1:23:45
        {0x00595999, 359999},  // 99:59:59, the largest
        {0x00000000, 0},
        {0x00000010, 36000},  // hours tens only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bcdTimeToSeconds(c.code), c.seconds) << std::hex << c.code;
        EXPECT_EQ(secondsToBcdTime(c.seconds), c.code) << c.seconds;
    }
}

TEST(DvdTimeCodes, BcdIgnoresFramesAndRateAndDoesNotValidate) {
    EXPECT_EQ(bcdTimeToSeconds(0xC9452301), 5025u);  // frames 09, rate code 3
    EXPECT_EQ(bcdTimeToSeconds(0x000000FF), (15 * 10 + 15) * 3600u);
    // From 100 hours on the hours tens is no decimal digit; it keeps its low four bits.
    EXPECT_EQ(secondsToBcdTime(100 * 3600), 0x000000A0u);
    EXPECT_EQ(secondsToBcdTime(163 * 3600), 0x00000003u);
}

TEST(DvdTimeCodes, HmsfBothWays) {
    const Hmsf t = secondsToHmsf(5025);
    EXPECT_EQ(t.hours, 1);
    EXPECT_EQ(t.minutes, 23);
    EXPECT_EQ(t.seconds, 45);
    EXPECT_EQ(t.frames, 0);
    EXPECT_EQ(hmsfToSeconds(Hmsf{0, 59, 59, 30}), 3599u);
    EXPECT_EQ(hmsfToSeconds(Hmsf{255, 255, 255, 255}), 255u * 3600 + 255 * 60 + 255);
    // Hours past a byte wrap, and so do the minutes and seconds formed from them.
    const Hmsf big = secondsToHmsf(256 * 3600 + 61);
    EXPECT_EQ(big.hours, 0);
    EXPECT_EQ(big.minutes, uint8_t((256 * 3600 + 61) / 60));
}
