// The snapshot writer component with a prepared renderer and decoder: both
// roads, the BMP it writes, and every way it must give up without a file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../../framework/nx_frame.h"
#include "../../../framework/playback_components.h"
#include "player/engines/snapshot/snapshot_image.h"
#include "snapshot_fakes.h"
#include "snapshot_test_support.h"

namespace {

// Each test gets fresh fakes held by value and its own writer reference, released in TearDown; the
// output file is removed before and after.
class SnapshotWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        writer = static_cast<SnapshotWriter*>(createComponent(COMPONENT_ID_SNAPSHOT_WRITER));
        ASSERT_NE(writer, nullptr);
        path = snapshotTestPath("writer.bmp");
        DeleteFileA(path.c_str());
    }
    void TearDown() override {
        if (writer) writer->release();
        DeleteFileA(path.c_str());
    }
    SnapshotWriter* writer = nullptr;
    std::string path;
    FakeRenderer renderer;
    FakeDecoder decoder;
};

// A second create gives back the same object, and each create still needs its own release.
TEST_F(SnapshotWriterTest, IsOneSharedComponent) {
    auto* again = static_cast<SnapshotWriter*>(createComponent(COMPONENT_ID_SNAPSHOT_WRITER));
    EXPECT_EQ(again, writer);
    if (again) again->release();
}

TEST_F(SnapshotWriterTest, DecoderFrameBecomesABottomUpBmp) {
    decoder.setFrame(720, 480, 81, 90, 240);
    // A distinct bottom row shows the row order.
    std::fill(decoder.y.end() - 720, decoder.y.end(), 16);
    ASSERT_TRUE(writer->saveSnapshot(&renderer, path.c_str(), &decoder));
    EXPECT_EQ(renderer.imageCalls, 0) << "the renderer is not asked when the decoder is given";
    const auto file = readFileBytes(path);
    ASSERT_EQ(file.size(), size_t(54) + 3 * 720 * 480);
    // The 54 header bytes must equal what the library's own header builder gives.
    const auto headers = snapshot::decoderFrameBmpHeaders(720, 480);
    EXPECT_TRUE(std::equal(headers.begin(), headers.end(), file.begin()));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.end()), expectedSnapshotPixels(decoder));
    // First stored row: the bottom picture row, luma 16 on red chroma.
    EXPECT_LT(file[54 + 2], 200);
    // The top picture row, last in the file: (81, 90, 240) is 254, 0, 0.
    const size_t top = file.size() - 3 * 720;
    EXPECT_EQ(file[top], 0);
    EXPECT_EQ(file[top + 1], 0);
    EXPECT_EQ(file[top + 2], 254);
}

// Every case must fail and leave no file behind. The decoder is reset in each case so nothing
// carries over.
TEST_F(SnapshotWriterTest, RefusesWithoutWritingAFile) {
    struct Case {
        const char* name;
        LONG width, height;
        bool planes;
        bool nullRenderer, nullPath;
    };
    // Picture sizes the decoder road refuses are a width that is not a multiple of 8, an odd
    // height and a height of 2. The cases also cover a null renderer and a null path.
    const Case cases[] = {
        {"no renderer, decoder given", 64, 32, true, true, false},
        {"no path", 64, 32, true, false, true},
        {"no picture yet", 0, 0, false, false, false},
        {"width not a multiple of 8", 60, 32, true, false, false},
        {"odd height", 64, 31, true, false, false},
        {"height 2", 64, 2, true, false, false},
        {"planes missing", 64, 32, false, false, false},
    };
    for (const auto& c : cases) {
        if (c.planes) {
            decoder.setFrame(c.width, c.height, 100, 128, 128);
        } else {
            // Empty planes make getCurrentFrame give null pointers while the sizes are still
            // reported.
            decoder.y.clear(), decoder.cb.clear(), decoder.cr.clear();
            decoder.width = c.width, decoder.height = c.height;
        }
        EXPECT_FALSE(
            writer->saveSnapshot(c.nullRenderer ? nullptr : &renderer, c.nullPath ? nullptr : path.c_str(), &decoder))
            << c.name;
        EXPECT_FALSE(fileExists(path)) << c.name;
    }
}

// A missing folder makes the write fail on both roads. The renderer road gets a valid image so
// only the write can fail.
TEST_F(SnapshotWriterTest, WriteErrorsLeaveNoFile) {
    decoder.setFrame(64, 32, 100, 128, 128);
    const std::string missing = snapshotTestPath("no such folder") + "\\shot.bmp";
    EXPECT_FALSE(writer->saveSnapshot(&renderer, missing.c_str(), &decoder));
    EXPECT_FALSE(fileExists(missing));
    renderer.image = packedRendererImage(40, 24, 0, 64, 32);
    EXPECT_FALSE(writer->saveSnapshot(&renderer, missing.c_str(), nullptr));
    EXPECT_FALSE(fileExists(missing));
}

TEST_F(SnapshotWriterTest, RendererImagesAreWrittenAsDelivered) {
    struct Case {
        const char* name;
        uint32_t compression;
        uint16_t bits;
        bool accepted;
        uint32_t pixelOffset;
    };
    // Only compressions 0 and 3 are written. pixelOffset is 14 + 40, plus 12 for the masks with
    // bit fields.
    const Case cases[] = {
        {"RGB 24 bits", 0, 24, true, 54},   {"RGB 32 bits", 0, 32, true, 54},   {"bit fields", 3, 16, true, 66},
        {"YUY2", 0x32595559, 16, false, 0}, {"YV12", 0x32315659, 12, false, 0},
    };
    for (const auto& c : cases) {
        renderer.image = packedRendererImage(40, c.bits, c.compression, 32, 16);
        ASSERT_EQ(writer->saveSnapshot(&renderer, path.c_str(), nullptr), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_FALSE(fileExists(path)) << c.name;
            continue;
        }
        const auto file = readFileBytes(path);
        ASSERT_EQ(file.size(), renderer.image.size() + 14) << c.name;
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[1], 'M');
        EXPECT_EQ(readLe32(&file[2]), renderer.image.size() + 14) << c.name;
        // Bytes 6 to 9 of the file header are reserved and must be zero.
        EXPECT_EQ(readLe32(&file[6]), 0u) << c.name;
        EXPECT_EQ(readLe32(&file[10]), c.pixelOffset) << c.name;
        EXPECT_TRUE(std::equal(renderer.image.begin(), renderer.image.end(), file.begin() + 14)) << c.name;
        // Removed after each accepted case, so a later refused case's file check starts clean.
        DeleteFileA(path.c_str());
    }
    // A renderer that answers only with a buffer: offered room for its
    // picture, it is written at the length its header gives.
    renderer.image = packedRendererImage(40, 32, 0, 32, 16);
    renderer.refuseSizeQuery = true;
    // With the size query refused and videoWidth still zero, the writer has nothing to size a
    // buffer by.
    EXPECT_FALSE(writer->saveSnapshot(&renderer, path.c_str(), nullptr)) << "no picture size to go by";
    EXPECT_FALSE(fileExists(path));
    renderer.videoWidth = 32, renderer.videoHeight = 16;
    // Given a 32 x 16 video size, the writer offers a buffer and writes the length the header
    // states: 40 + 32 x 16 x 4 = 2088 bytes.
    ASSERT_TRUE(writer->saveSnapshot(&renderer, path.c_str(), nullptr));
    const auto file = readFileBytes(path);
    ASSERT_EQ(file.size(), renderer.image.size() + 14);
    EXPECT_TRUE(std::equal(renderer.image.begin(), renderer.image.end(), file.begin() + 14));
    DeleteFileA(path.c_str());
    renderer.refuseSizeQuery = false;

    // A renderer without a current image.
    renderer.image.clear();
    EXPECT_FALSE(writer->saveSnapshot(&renderer, path.c_str(), nullptr));
    EXPECT_FALSE(fileExists(path));
}

}  // namespace
