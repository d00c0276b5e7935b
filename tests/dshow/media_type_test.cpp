// CMediaType ownership and matching, and the bitmap size helper.
#include <cstring>

#include "test_support.h"

namespace {

// A default CMediaType reports no valid type, fixed-size samples of one byte and no format block.
// Setting the sample size to 0 is what switches the fixed-size flag off.
TEST(MediaTypeTest, StartsEmptyWithFixedSamplesOfOneByte) {
    CMediaType type;
    EXPECT_FALSE(type.IsValid());
    EXPECT_TRUE(type.IsFixedSize());
    EXPECT_EQ(type.GetSampleSize(), 1u);
    EXPECT_EQ(type.Format(), nullptr);
    type.SetSampleSize(0);
    EXPECT_FALSE(type.IsFixedSize());
    EXPECT_EQ(type.GetSampleSize(), 0u);
}

TEST(MediaTypeTest, CopiesOwnTheirFormatBlock) {
    CMediaType original = rgb32VideoType(64, 48, 400000);
    // The copy gets a format block of its own with the same length and bytes. Equality compares
    // those bytes, not the block pointers.
    CMediaType copy(original);
    ASSERT_NE(copy.Format(), nullptr);
    EXPECT_NE(copy.Format(), original.Format());
    EXPECT_EQ(copy.FormatLength(), original.FormatLength());
    EXPECT_TRUE(copy == original);

    // A changed format byte makes the types differ, and the original keeps its own.
    copy.Format()[copy.FormatLength() - 1] ^= 0xFF;
    // Only the copy's block was changed, so the original still holds the bytes it was built with.
    EXPECT_TRUE(copy != original);

    CMediaType assigned;
    assigned = original;
    EXPECT_TRUE(assigned == original);
    assigned = assigned;  // self-assignment keeps the block
    EXPECT_TRUE(assigned == original);

    // CreateMediaType returns a separate heap AM_MEDIA_TYPE whose format bytes are copied, not
    // shared, and the test hands it back through DeleteMediaType.
    AM_MEDIA_TYPE* task = CreateMediaType(&original);
    ASSERT_NE(task, nullptr);
    EXPECT_NE(task->pbFormat, original.pbFormat);
    EXPECT_EQ(std::memcmp(task->pbFormat, original.pbFormat, original.cbFormat), 0);
    DeleteMediaType(task);
}

TEST(MediaTypeTest, FormatBuffersResizeKeepingTheirLeadingBytes) {
    CMediaType type(&MEDIATYPE_Video);
    BYTE* block = type.AllocFormatBuffer(4);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcd", 4);
    // Growing the block from 4 to 8 bytes keeps "abcd" at the front, and the test expects the 4
    // new bytes to read as zero.
    BYTE* grown = type.ReallocFormatBuffer(8);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(type.FormatLength(), 8u);
    EXPECT_EQ(std::memcmp(grown, "abcd\0\0\0\0", 8), 0);
    // Resetting drops the block entirely, leaving a null pointer and a length of 0.
    type.ResetFormatBuffer();
    EXPECT_EQ(type.Format(), nullptr);
    EXPECT_EQ(type.FormatLength(), 0u);
}

TEST(MediaTypeTest, PartialTypesMatchOnTheirNamedParts) {
    CMediaType full = rgb32VideoType(64, 48, 400000);
    EXPECT_FALSE(full.IsPartiallySpecified());

    struct Case {
        const GUID* major;
        const GUID* sub;
        bool matches;
    };
    // GUID_NULL in either part acts as a wildcard against the fully specified RGB32 video type. So
    // {Video, RGB24} fails only because the subtype is named and differs.
    const Case cases[] = {
        {&GUID_NULL, &GUID_NULL, true},
        {&MEDIATYPE_Video, &GUID_NULL, true},
        {&MEDIATYPE_Audio, &GUID_NULL, false},
        {&GUID_NULL, &MEDIASUBTYPE_RGB32, true},
        {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24, false},
    };
    for (const Case& c : cases) {
        CMediaType partial;
        partial.SetType(c.major);
        partial.SetSubtype(c.sub);
        EXPECT_TRUE(partial.IsPartiallySpecified());
        EXPECT_EQ(full.MatchesPartial(&partial) != FALSE, c.matches);
    }
    // A named format type must match with its block.
    CMediaType otherSize = rgb32VideoType(32, 48, 400000);
    // Only the subtype is cleared, so the major type and format type stay named. The 32-wide block
    // is then compared with the 64-wide one and the match fails.
    otherSize.SetSubtype(&GUID_NULL);
    EXPECT_FALSE(full.MatchesPartial(&otherSize));
}

TEST(MediaTypeTest, BitmapSizePadsRowsToFourBytes) {
    struct Case {
        LONG width;
        LONG height;
        WORD bits;
        DWORD size;
    };
    // Each row is padded up to a multiple of 4 bytes and multiplied by the absolute height. For
    // 350x24, 8400 bits is 1050 bytes, padded to 1052. For 351x16, 702 bytes is padded to 704. A
    // 1x1x24 row is 3 bytes, padded to 4. A height of -480 counts as 480, giving 2160 * 480 =
    // 1036800.
    const Case cases[] = {
        {720, 480, 32, 1382400}, {720, 480, 16, 691200},   {350, 238, 24, 1052 * 238},
        {351, 10, 16, 704 * 10}, {720, -480, 24, 1036800}, {1, 1, 24, 4},
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER header{};
        header.biWidth = c.width;
        header.biHeight = c.height;
        header.biBitCount = c.bits;
        EXPECT_EQ(GetBitmapSize(&header), c.size) << c.width << "x" << c.height << "x" << c.bits;
    }
}

}  // namespace
