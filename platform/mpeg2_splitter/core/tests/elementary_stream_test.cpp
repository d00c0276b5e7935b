/*
 * Covers three parts of the elementary-stream code: turning a GOP header's time code into a
 * picture number, counting the pictures of whole video elementary files, and seeking to a picture.
 * The files come from the media directory. Picture counts are checked against a ".frames" file
 * beside each file and may be off by up to one GOP. A seek must land on a sequence header whose
 * following GOP starts at or before the target picture, and less than a GOP before it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/mpeg2_splitter/core/elementary_stream.h"

using namespace splitter;
using Bytes = std::vector<uint8_t>;

namespace {

// A GOP header with the time code given.
Bytes gop(bool dropFrame, int hours, int minutes, int seconds, int pictures) {
    // Packs the time code in the standard's bit order: drop flag, five bits of hours, six of
    // minutes, a marker bit, six of seconds and six of pictures.
    const uint32_t v = uint32_t(dropFrame) << 31 | uint32_t(hours) << 26 | uint32_t(minutes) << 20 | 1u << 19 |
                       uint32_t(seconds) << 13 | uint32_t(pictures) << 7;
    return {0, 0, 1, 0xB8, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

struct TimeCodeCase {
    const char* name;
    int frameRateCode;
    bool dropFrame;
    int hours, minutes, seconds, pictures;
    int64_t want;
};

// For example, "25 a second" is 1 s × 25 + 5 = 30, and "none gone at the tenth minute" is 10 × 60
// × 30 − 9 × 2 = 17982: nine of the ten minutes drop two numbers each.
const TimeCodeCase timeCodeCases[] = {
    {"zero", 3, false, 0, 0, 0, 0, 0},
    {"25 a second", 3, false, 0, 0, 1, 5, 30},
    {"an hour at 25", 3, false, 1, 0, 0, 0, 90000},
    {"29.97 counted at 30 without drop", 4, false, 0, 1, 0, 2, 1802},
    {"drop frame: two numbers gone at the first minute", 4, true, 0, 1, 0, 2, 1800},
    {"drop frame: none gone at the tenth minute", 4, true, 0, 10, 0, 0, 17982},
    {"23.976 counted at 24", 1, false, 0, 0, 2, 3, 51},
};

TEST(GopTimeCode, IsCountedInPicturesAtTheNominalRate) {
    for (const TimeCodeCase& c : timeCodeCases) {
        SCOPED_TRACE(c.name);
        const Bytes header = gop(c.dropFrame, c.hours, c.minutes, c.seconds, c.pictures);
        int64_t pictures = -1;
        ASSERT_TRUE(gopPictureNumber(header.data(), header.size(), 0, c.frameRateCode, pictures));
        EXPECT_EQ(pictures, c.want);
    }
    // Six bytes end before the seconds and pictures fields, so this header must be rejected.
    const Bytes cut = {0, 0, 1, 0xB8, 0, 8};
    int64_t pictures = 0;
    EXPECT_FALSE(gopPictureNumber(cut.data(), cut.size(), 0, 3, pictures)) << "a header cut short";
}

Bytes readMedia(const std::string& name) {
    const char* media = std::getenv("QUINTARO_MEDIA");
    if (!media) return {};
    std::ifstream in(std::string(media) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Falls back to the current directory when the variable is unset, and returns -1 when the count
// cannot be read, which makes ASSERT_GT(want, 0) fail.
int64_t ffprobeFrames(const std::string& name) {
    const char* media = std::getenv("QUINTARO_MEDIA");
    std::ifstream in(std::string(media ? media : ".") + "/" + name + ".frames");
    int64_t frames = -1;
    in >> frames;
    return frames;
}

constexpr int64_t kGop = 15;  // the corpus's GOP length; wide.m2v's is ffmpeg's 12

// ffmpeg's streams: variable rate (its bit rate field is the 0x3FFFF marker),
// constant rate, and one of a second.
const char* const elementaryFiles[] = {"player/counter.m2v", "player/counter_cbr.m2v", "player/wide.m2v"};

TEST(ElementaryStream, CountsThePicturesOfTheStreamWithinAGopOfFfprobe) {
    for (const char* name : elementaryFiles) {
        SCOPED_TRACE(name);
        const Bytes file = readMedia(name);
        ASSERT_GT(file.size(), 100000u) << "corpus file missing";
        // The count is given at most the first 4 MiB and the last 1 MiB of the file.
        const size_t tail = std::min<size_t>(file.size(), 1 << 20);
        int64_t pictures = 0;
        ASSERT_TRUE(elementaryPictureCount(file.data(), std::min<size_t>(file.size(), 4 << 20),
                                           file.data() + file.size() - tail, tail, 3, pictures));
        const int64_t want = ffprobeFrames(name);
        ASSERT_GT(want, 0);
        EXPECT_NEAR(double(pictures), double(want), double(kGop));
    }
}

TEST(ElementaryStream, SeeksToTheSequenceHeaderOfTheGopHoldingTheTarget) {
    const Bytes file = readMedia("player/counter.m2v");
    ASSERT_GT(file.size(), 100000u) << "corpus file missing";
    // Serves reads from the file in memory, clamped to its end; 0 bytes past it.
    const ReadAt read = [&](uint64_t offset, uint8_t* buffer, size_t length) -> size_t {
        if (offset >= file.size()) return 0;
        const size_t n = std::min<size_t>(length, file.size() - size_t(offset));
        std::copy_n(file.data() + offset, n, buffer);
        return n;
    };
    const int64_t frames = ffprobeFrames("player/counter.m2v");
    // The targets take in both sides of the first GOP boundary (14, 15), the last picture, and one
    // past the end, which must land in the last GOP.
    for (int64_t target :
         {int64_t(0), int64_t(1), int64_t(14), int64_t(15), int64_t(250), int64_t(517), frames - 1, frames + 100}) {
        SCOPED_TRACE(testing::Message() << "target picture " << target);
        int64_t start = -1;
        const uint64_t offset = findElementarySeekOffset(read, file.size(), 3, 0, target, &start);
        // Twelve bytes must remain after the offset, enough for a whole sequence header.
        ASSERT_LT(offset + 12, file.size());
        EXPECT_EQ(file[offset + 3], 0xB3) << "not a sequence header";
        EXPECT_LE(start, std::max<int64_t>(target, 0));
        // A target past the end is measured from the last picture, frames - 1.
        EXPECT_GT(start, std::min(target, frames - 1) - kGop);
        if (target <= 0) {
            EXPECT_EQ(offset, 0u);
        }
        // The GOP after that sequence header carries the picture number reported.
        const size_t at = findGop(file.data(), file.size(), size_t(offset));
        int64_t pictures = -1;
        ASSERT_TRUE(gopPictureNumber(file.data(), file.size(), at, 3, pictures));
        EXPECT_EQ(pictures, start);
    }
}

}  // namespace
