// The snapshot's pixels and headers: the named colour cases, the averaged
// rows, the bottom-up order, the sizes the converter refuses, and frames
// whose rows are wider than the picture or whose planes are short.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "player/engines/snapshot/snapshot_image.h"
#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/converters_reference.h"

namespace {

using snapshot::SourceFrame;

// Owns the three planes of a test frame: luma rows lumaPitch apart, and chroma rows half that
// apart with half as many rows. Planes(40, 8, 64) gives 512 luma bytes and 128 bytes per chroma
// plane.
struct Planes {
    int32_t width, height;
    uint32_t lumaPitch;
    std::vector<uint8_t> y, cb, cr;
    Planes(int32_t w, int32_t h, uint32_t pitch = 0)
        : width(w),
          height(h),
          lumaPitch(pitch ? pitch : uint32_t(w)),
          y(size_t(lumaPitch) * h),
          cb(size_t(lumaPitch / 2) * (h / 2)),
          cr(cb.size()) {}
    void fill(uint8_t yv, uint8_t u, uint8_t v) {
        std::fill(y.begin(), y.end(), yv);
        std::fill(cb.begin(), cb.end(), u);
        std::fill(cr.begin(), cr.end(), v);
    }
    // Each byte takes the low byte of the next generator value, so a fixed seed gives the same
    // frame on every run.
    void randomize(std::mt19937& rng) {
        for (auto* p : {&y, &cb, &cr})
            for (auto& b : *p) b = uint8_t(rng());
    }
    // The plane lengths are the exact vector sizes, so when the pitch equals the width the
    // converter's last-row checks pass with no byte to spare.
    SourceFrame frame() const {
        return SourceFrame{y.data(),  cb.data(),     cr.data(), width,    height,
                           lumaPitch, lumaPitch / 2, y.size(),  cb.size()};
    }
};

struct Bgr {
    uint8_t b, g, r;
    bool operator==(const Bgr&) const = default;
};

// The formula as the snapshot's description states it, pixel by pixel.
Bgr formula(int y, int u, int v) {
    auto clamp = [](int x) { return uint8_t(std::clamp(x, 0, 255)); };
    // Luma below 16 is floored at 0 before scaling, so y = 0 gives the same black as y = 16.
    const int y1 = std::max(y - 16, 0);
    // Y is 8 * (y - 16) * 9576 >> 16. For y = 235 that is 16777152 >> 16 = 255, and y = 255 gives
    // 279, which is clamped to 255. Shifts of negative products round down.
    const int Y = (8 * y1 * 9576) >> 16, U = 8 * (u - 128), V = 8 * (v - 128);
    return Bgr{clamp(Y + ((U * 16591) >> 16)), clamp(Y + ((U * -3218) >> 16) + ((V * -6686) >> 16)),
               clamp(Y + ((V * 13123) >> 16))};
}

// Both values are halved, dropping their low bits, and then 1 is added: 100 and 100 give 101, 128
// and 128 give 129, and 101 and 101 give 101 again.
int average(int a, int b) { return a / 2 + b / 2 + 1; }

// The expected file pixels: picture row r in image row height - 1 - r.
std::vector<uint8_t> expectedImage(const Planes& p) {
    const int w = p.width, h = p.height, cw = int(p.lumaPitch / 2);
    std::vector<uint8_t> out(size_t(3) * w * h);
    for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x) {
            auto luma = [&](int row) { return int(p.y[size_t(row) * p.lumaPitch + x]); };
            auto chroma = [&](const std::vector<uint8_t>& c, int row) { return int(c[size_t(row) * cw + x / 2]); };
            int y, u, v;
            // The first and last picture rows are taken unaveraged, with luma from their own row
            // and chroma from the first or last chroma row.
            if (r == 0) {
                y = luma(0), u = chroma(p.cb, 0), v = chroma(p.cr, 0);
            } else if (r == h - 1) {
                y = luma(h - 1), u = chroma(p.cb, h / 2 - 1), v = chroma(p.cr, h / 2 - 1);
            } else {
                // Inner row r averages luma rows r and r + 1 and chroma rows k and k + 1, where k
                // = (r - 1) / 2. For height 6, rows 1 and 2 use chroma rows 0 and 1, and rows 3
                // and 4 use chroma rows 1 and 2.
                const int k = (r - 1) / 2;
                y = average(luma(r), luma(r + 1));
                u = average(chroma(p.cb, k), chroma(p.cb, k + 1));
                v = average(chroma(p.cr, k), chroma(p.cr, k + 1));
            }
            const Bgr c = formula(y, u, v);
            uint8_t* px = &out[(size_t(h - 1 - r) * w + x) * 3];
            px[0] = c.b, px[1] = c.g, px[2] = c.r;
        }
    }
    return out;
}

// Converted into a buffer with guard bytes on both sides, which must survive.
std::vector<uint8_t> convert(const Planes& p, vfilter::ConverterRoutine routine, bool* ok) {
    // 32 guard bytes of 0xA5 sit on each side of the image, and the converter is told only the
    // exact image size, so any stray write shows up in the loop below.
    const size_t bytes = size_t(3) * p.width * p.height;
    std::vector<uint8_t> buffer(bytes + 64, 0xA5);
    *ok = snapshot::convertToBottomUpRgb24(p.frame(), buffer.data() + 32, bytes, routine);
    for (size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(buffer[i], 0xA5) << "written before the image";
        EXPECT_EQ(buffer[bytes + 32 + i], 0xA5) << "written past the image";
    }
    return std::vector<uint8_t>(buffer.begin() + 32, buffer.begin() + 32 + ptrdiff_t(bytes));
}

// The reference converter, taken from the reference table's RGB24 row. Tests pass it in place of
// the null routine, which selects the MMX default.
const vfilter::ConverterRoutine kReference = vfilter::referenceConverterTable().rows[vfilter::kOutputRgb24][8];

struct ColourCase {
    const char* name;
    uint8_t y, u, v;
    Bgr expected;
};

TEST(SnapshotPixels, NamedColoursThroughBothConverters) {
    // Red traced through formula: Y = 75, U = -304 and V = 896 give red 75 + 179 = 254, while blue
    // 75 - 77 and green 75 + 14 - 92 both clamp to 0.
    const ColourCase cases[] = {
        {"black", 16, 128, 128, {0, 0, 0}},
        {"white 235", 235, 128, 128, {255, 255, 255}},
        {"red (81, 90, 240)", 81, 90, 240, {0, 0, 254}},
        {"below black", 0, 128, 128, {0, 0, 0}},
        {"above white", 255, 128, 128, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        // A null routine makes convertToBottomUpRgb24 use its MMX converter, so each case runs
        // through both converters.
        for (auto routine : {vfilter::ConverterRoutine(nullptr), kReference}) {
            // A uniform frame: every row, averaged or not, gives the same colour
            // only when the average keeps the value, so look at the edge rows.
            Planes p(8, 4);
            p.fill(c.y, c.u, c.v);
            bool ok = false;
            const auto image = convert(p, routine, &ok);
            ASSERT_TRUE(ok) << c.name;
            for (int x = 0; x < 8; ++x) {
                // Image row 0 holds picture row 3, and image row 3 holds picture row 0.
                for (int row : {0, 3}) {
                    const uint8_t* px = &image[(size_t(row) * 8 + x) * 3];
                    EXPECT_EQ((Bgr{px[0], px[1], px[2]}), c.expected)
                        << c.name << (routine ? " reference" : " MMX") << " row " << row;
                }
            }
        }
    }
}

TEST(SnapshotPixels, EqualRowsOf100AverageTo101BetweenThem) {
    Planes p(16, 6);
    p.fill(100, 128, 128);
    bool ok = false;
    const auto image = convert(p, nullptr, &ok);
    ASSERT_TRUE(ok);
    // The chroma rows average too: 128 and 128 give 129.
    const Bgr edge = formula(100, 128, 128), inner = formula(average(100, 100), average(128, 128), 129);
    ASSERT_EQ(average(100, 100), 101);
    // The +1 of the average must change the colour, or edge rows and inner rows could not be told
    // apart.
    ASSERT_NE(edge, inner);
    for (int picRow = 0; picRow < 6; ++picRow) {
        // Picture row picRow sits at image row 5 - picRow, and only the first pixel of each row is
        // checked.
        const uint8_t* px = &image[size_t(5 - picRow) * 16 * 3];
        EXPECT_EQ((Bgr{px[0], px[1], px[2]}), (picRow == 0 || picRow == 5) ? edge : inner) << "row " << picRow;
    }
}

TEST(SnapshotPixels, RandomFramesMatchTheFormulaBottomRowFirst) {
    std::mt19937 rng(19);
    // Every size has a width that is a multiple of 8 and an even height of at least 4. 8x4 has
    // only two inner rows, and 720x8 exercises a wide row.
    const std::pair<int, int> sizes[] = {{8, 4}, {16, 6}, {24, 10}, {72, 16}, {720, 8}};
    for (auto [w, h] : sizes) {
        Planes p(w, h);
        p.randomize(rng);
        const auto expected = expectedImage(p);
        for (auto routine : {vfilter::ConverterRoutine(nullptr), kReference}) {
            bool ok = false;
            EXPECT_EQ(convert(p, routine, &ok), expected) << w << "x" << h << (routine ? " reference" : " MMX");
            EXPECT_TRUE(ok);
        }
    }
}

TEST(SnapshotPixels, RowsAreReadByThePlanesPitch) {
    // A picture narrower than the decoder's rows: the padding must not show.
    std::mt19937 rng(5);
    // Luma rows are 64 bytes apart and chroma rows 32 apart, but only 40 and 20 bytes of each row
    // belong to the picture.
    Planes wide(40, 8, 64);
    wide.randomize(rng);
    Planes compact(40, 8);
    // The compact frame copies only the visible bytes of each row, so equal outputs show that the
    // padding was never read.
    for (int r = 0; r < 8; ++r) std::copy_n(&wide.y[size_t(r) * 64], 40, &compact.y[size_t(r) * 40]);
    for (int r = 0; r < 4; ++r) {
        std::copy_n(&wide.cb[size_t(r) * 32], 20, &compact.cb[size_t(r) * 20]);
        std::copy_n(&wide.cr[size_t(r) * 32], 20, &compact.cr[size_t(r) * 20]);
    }
    bool okWide = false, okCompact = false;
    EXPECT_EQ(convert(wide, nullptr, &okWide), convert(compact, nullptr, &okCompact));
    EXPECT_TRUE(okWide && okCompact);
}

TEST(SnapshotPixels, RefusedFramesWriteNothing) {
    struct Case {
        const char* name;
        int32_t width, height;
        int lumaShort, chromaShort, pitchShort;
    };
    // Each case breaks one rule: a size that canConvertPicture refuses, a plane length one byte
    // short of the last row's end, or a pitch below the width.
    const Case cases[] = {
        {"no picture yet", 0, 0, 0, 0, 0},
        {"width not a multiple of 8", 12, 4, 0, 0, 0},
        {"negative width", -8, 4, 0, 0, 0},
        {"odd height", 8, 5, 0, 0, 0},
        {"height 2", 8, 2, 0, 0, 0},
        {"negative height", 8, -4, 0, 0, 0},
        {"too wide", 16392, 4, 0, 0, 0},
        {"luma plane one byte short", 16, 4, 1, 0, 0},
        {"chroma plane one byte short", 16, 4, 0, 1, 0},
        {"pitch below the width", 16, 4, 0, 0, 8},
    };
    std::vector<uint8_t> y(4096, 16), c(4096, 128);
    for (const auto& k : cases) {
        // Negative sizes are clamped to 0 only for the field arithmetic; the frame keeps the raw
        // width and height. For 16x4 the luma length is 63 against the 16 * 3 + 16 = 64 needed,
        // the chroma length is 15 against 8 + 8 = 16, and the short pitch is 8.
        const int32_t w = std::max(k.width, 0), h = std::max(k.height, 0);
        SourceFrame f{y.data(),
                      c.data(),
                      c.data(),
                      k.width,
                      k.height,
                      uint32_t(w - k.pitchShort),
                      uint32_t(w / 2),
                      size_t(w) * h - size_t(k.lumaShort),
                      size_t(w / 2) * (h / 2) - k.chromaShort};
        // The 384-byte image is filled with 0x5A and must keep every byte after each refusal.
        std::vector<uint8_t> image(size_t(3) * 16 * 8, 0x5A);
        EXPECT_FALSE(snapshot::convertToBottomUpRgb24(f, image.data(), image.size())) << k.name;
        EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](uint8_t b) { return b == 0x5A; })) << k.name;
    }
    // A buffer smaller than the image, and null planes.
    Planes p(16, 4);
    // One byte short of the 192 bytes that a 16x4 image needs.
    std::vector<uint8_t> small(3 * 16 * 4 - 1);
    EXPECT_FALSE(snapshot::convertToBottomUpRgb24(p.frame(), small.data(), small.size()));
    SourceFrame none = p.frame();
    none.y = nullptr;
    std::vector<uint8_t> image(3 * 16 * 4);
    EXPECT_FALSE(snapshot::convertToBottomUpRgb24(none, image.data(), image.size()));
}

uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// The expected file size is 54 + 3 * 720 * 480 = 1036854, and every field after the bit count
// stays 0.
TEST(SnapshotHeaders, DecoderFrameFieldsFor720x480) {
    const auto h = snapshot::decoderFrameBmpHeaders(720, 480);
    struct Field {
        size_t offset, width;
        uint32_t value;
    };
    const Field fields[] = {
        {0, 2, 0x4D42}, {2, 4, 54 + 3 * 720 * 480},
        {6, 2, 0},      {8, 2, 0},
        {10, 4, 54},    {14, 4, 40},
        {18, 4, 720},   {22, 4, 480},
        {26, 2, 1},     {28, 2, 24},
        {30, 4, 0},     {34, 4, 0},
        {38, 4, 0},     {42, 4, 0},
        {46, 4, 0},     {50, 4, 0},
    };
    for (const auto& f : fields)
        EXPECT_EQ(f.width == 2 ? le16(&h[f.offset]) : le32(&h[f.offset]), f.value) << "offset " << f.offset;
    EXPECT_EQ(snapshot::rgb24ImageBytes(720, 480), size_t(3) * 720 * 480);
}

// A packed image as a renderer hands it out: header, masks or table, pixels.
std::vector<uint8_t> packedImage(uint32_t headerSize, uint16_t bits, uint32_t compression, uint32_t coloursUsed,
                                 size_t total) {
    // The bytes after the header are 0x33. The header gets width 16, height 8, one plane, and an
    // image size field of 0.
    std::vector<uint8_t> p(total, 0x33);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) p[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, headerSize, 4), put(4, 16, 4), put(8, 8, 4), put(12, 1, 2), put(14, bits, 2), put(16, compression, 4);
    put(20, 0, 4), put(24, 0, 4), put(28, 0, 4), put(32, coloursUsed, 4), put(36, 0, 4);
    return p;
}

TEST(SnapshotHeaders, CurrentImagePixelOffsets) {
    struct Case {
        const char* name;
        uint32_t headerSize;
        uint16_t bits;
        uint32_t compression, coloursUsed;
        size_t total;
        bool accepted;
        uint32_t offset;
    };
    // A compression value other than 0 and 3, so it must be refused.
    const uint32_t yuy2 = 0x32595559;
    // The pixel offset is 14 plus the bytes before the pixels. A 40-byte bit-field header adds 12
    // bytes of masks, giving 66. A 108-byte header holds the masks itself, giving 122. 8 bits with
    // no colour count take a 4 << 8 = 1024-byte table.
    const Case cases[] = {
        {"RGB 24 bits", 40, 24, 0, 0, 40 + 16 * 8 * 3, true, 54},
        {"RGB 32 bits", 40, 32, 0, 0, 40 + 16 * 8 * 4, true, 54},
        {"bit fields 16 bits", 40, 16, 3, 0, 40 + 12 + 16 * 8 * 2, true, 66},
        {"bit fields 32 bits", 40, 32, 3, 0, 40 + 12 + 16 * 8 * 4, true, 66},
        {"bit fields in a 108-byte header", 108, 32, 3, 0, 108 + 16 * 8 * 4, true, 122},
        {"8 bits, full table", 40, 8, 0, 0, 40 + 1024 + 128, true, 54 + 1024},
        {"8 bits, 16 colours used", 40, 8, 0, 16, 40 + 64 + 128, true, 54 + 64},
        {"YUV image", 40, 16, yuy2, 0, 40 + 256, false, 0},
        {"compression 1 (RLE)", 40, 8, 1, 0, 40 + 1024 + 128, false, 0},
        {"header size below 40", 12, 24, 0, 0, 40 + 384, false, 0},
        {"colour table past the image", 40, 8, 0, 0, 40 + 100, false, 0},
        {"colours used past the image", 40, 24, 0, 0x40000000, 40 + 384, false, 0},
    };
    for (const auto& c : cases) {
        // Among the refused cases, a 1024-byte table faces only 140 bytes, and 0x40000000 colours
        // ask for a 2^32-byte table against 424 bytes.
        const auto image = packedImage(c.headerSize, c.bits, c.compression, c.coloursUsed, c.total);
        std::array<uint8_t, snapshot::kFileHeaderBytes> h{};
        ASSERT_EQ(snapshot::currentImageFileHeader(image.data(), image.size(), &h), c.accepted) << c.name;
        if (!c.accepted) continue;
        EXPECT_EQ(le16(&h[0]), 0x4D42u) << c.name;
        // The file size field is the packed size plus the 14-byte file header.
        EXPECT_EQ(le32(&h[2]), c.total + 14) << c.name;
        EXPECT_EQ(le32(&h[6]), 0u) << c.name;
        EXPECT_EQ(le32(&h[10]), c.offset) << c.name;
    }
    std::array<uint8_t, snapshot::kFileHeaderBytes> h{};
    const auto tiny = packedImage(40, 24, 0, 0, 40);
    // Only 39 of the header's 40 bytes are offered.
    EXPECT_FALSE(snapshot::currentImageFileHeader(tiny.data(), 39, &h)) << "shorter than its header";
}

TEST(SnapshotHeaders, PackedImageLengthFromItsHeader) {
    struct Case {
        const char* name;
        uint32_t headerSize;
        uint16_t bits;
        uint32_t compression;
        int32_t width, height;
        uint32_t sizeImage;
        size_t available;
        bool accepted;
        size_t length;
    };
    // Rows are padded to 4 bytes. 5 pixels of 24 bits give (120 + 31) / 32 * 4 = 16 bytes, so 32
    // bytes for two rows. Height -4 counts as 4 rows of 24 bytes. A nonzero image size field of
    // 100 wins over the row count, and 64x64 at 4 bytes plus 40 runs past 4096.
    const Case cases[] = {
        {"RGB 32 bits", 40, 32, 0, 16, 8, 0, 4096, true, 40 + 16 * 8 * 4},
        {"RGB 24 bits, rows padded", 40, 24, 0, 5, 2, 0, 4096, true, 40 + 16 * 2},
        {"top-down rows", 40, 24, 0, 8, -4, 0, 4096, true, 40 + 24 * 4},
        {"bit fields with masks", 40, 16, 3, 16, 8, 0, 4096, true, 40 + 12 + 16 * 8 * 2},
        {"8 bits with its table", 40, 8, 0, 16, 8, 0, 4096, true, 40 + 1024 + 16 * 8},
        {"image size field", 40, 32, 0, 16, 8, 100, 4096, true, 140},
        {"past the room", 40, 32, 0, 64, 64, 0, 4096, false, 0},
        {"no width", 40, 32, 0, 0, 8, 0, 4096, false, 0},
        {"YUV", 40, 16, 0x32595559, 16, 8, 0, 4096, false, 0},
    };
    for (const auto& c : cases) {
        auto image = packedImage(c.headerSize, c.bits, c.compression, 0, c.available);
        // Width, height and image size are patched in after packedImage, which always writes 16, 8
        // and 0.
        for (int i = 0; i < 4; ++i) {
            image[4 + i] = uint8_t(uint32_t(c.width) >> (8 * i));
            image[8 + i] = uint8_t(uint32_t(c.height) >> (8 * i));
            image[20 + i] = uint8_t(c.sizeImage >> (8 * i));
        }
        size_t length = 0;
        ASSERT_EQ(snapshot::packedImageLength(image.data(), image.size(), &length), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(length, c.length) << c.name;
        }
    }
}

}  // namespace
