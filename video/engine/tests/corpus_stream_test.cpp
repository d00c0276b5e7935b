// Encoder-made streams walked the way the filter drives the engine: header
// values and picture types against what ffprobe reports, every slice ending
// cleanly at the picture's last macroblock, and the refusals.
#include <map>
#include <string>

#include "spine_test_support.h"
#include "video/engine/message_box.h"
#include "video/engine/slice_decoding.h"
#include "video/engine/video_decoder.h"

namespace {

using namespace mpeg2;

struct Walk {
    bool opened = false;
    SequenceInfo info{};
    std::string codedTypes;
    std::string displayTypes;
    int pictures = 0;        // frame pictures, or fields
    int completed = 0;       // of them, ended at their last macroblock
    uint32_t abandoned = 0;  // damaged slices
};

char typeLetter(int type) { return type == 1 ? 'I' : type == 2 ? 'P' : type == 3 ? 'B' : '?'; }

// Appends in pieces with times, decodes while the fill test allows, then
// drains after the end of stream and flushes the last reference.
Walk walkStream(const std::vector<uint8_t>& stream, uint32_t pieceBytes) {
    Walk walk;
    std::map<uint8_t*, char> content;  // what each store holds, by its luma plane
    int references = 0;
    auto decodeOne = [&]() -> bool {
        if (!walk.opened) {
            if (!openSequence(&walk.info)) return false;
            walk.opened = true;
        }
        ReferenceTime t;
        findPts(&t);
        if (!decodeNextPictureHeaders()) return false;
        FramePlanes display = nullptr;
        do {
            const uint32_t completedBefore = sliceLayerCounters.picturesCompleted;
            const int structure = pictureState.pictureStructure;
            decodePicture(&display);
            ++walk.pictures;
            walk.completed += int(sliceLayerCounters.picturesCompleted - completedBefore);
            uint8_t* store = decoderState.currentPlanes[0];
            if (structure == kBottomField) store -= frameGeometry.codedWidth;
            content[store] = typeLetter(pictureCodingType());
        } while (!isFrameComplete() && decodeNextPictureHeaders());
        const int type = pictureCodingType();
        walk.codedTypes += typeLetter(type);
        if (type != kPictureB) ++references;
        if (type == kPictureB || references >= 2) walk.displayTypes += content[display[0]];
        return true;
    };
    ReferenceTime time = 0;
    for (size_t offset = 0; offset < stream.size(); offset += pieceBytes, time += 400000) {
        const uint32_t length = uint32_t(std::min<size_t>(pieceBytes, stream.size() - offset));
        const uint32_t position = appendBitstream(stream.data() + offset, length);
        pushPts(position, &time);
        while (hasDecodableData())
            if (!decodeOne()) break;
    }
    signalEndOfStream();
    while (!isDrained())
        if (!decodeOne()) break;
    FramePlanes last;
    if (flushLastReference(&last)) walk.displayTypes += content[last[0]];
    walk.abandoned = sliceLayerCounters.slicesAbandoned;
    return walk;
}

// Coded order from display order: each reference moves ahead of the B
// pictures shown before it.
std::string codedOrder(const std::string& display) {
    std::string coded, pendingB;
    for (char c : display) {
        if (c == 'B') {
            pendingB += c;
        } else {
            coded += c;
            coded += pendingB;
            pendingB.clear();
        }
    }
    return coded + pendingB;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Values as ffprobe reports them (width, height, aspect ratio, frame rate,
// vbv buffer size, field order, pict_type in display order).
struct StreamCase {
    const char* file;
    int32_t width, height;
    int32_t aspect;     // 1 square samples (ffprobe SAR 1:1), 3 16:9
    int32_t frameRate;  // 3: 25/1
    int32_t vbv;        // buffer_size / 16384
    int32_t progressive;
    std::string displayTypes;
};

const StreamCase kStreams[] = {
    {"intra_default.m2v", 352, 288, 1, 3, 112, 1, repeat("I", 25)},
    {"intra_altscan.m2v", 352, 288, 1, 3, 112, 0, repeat("I", 25)},  // ffprobe field order bb
    {"intra_vlc_b15.m2v", 352, 288, 1, 3, 112, 1, repeat("I", 25)},
    {"intra_nonlinear_q.m2v", 352, 288, 1, 3, 112, 1, repeat("I", 25)},
    {"intra_dc8.m2v", 352, 288, 1, 3, 112, 1, repeat("I", 25)},
    {"intra_dc9.m2v", 352, 288, 1, 3, 112, 1, repeat("I", 25)},
    {"intra_dc10.m2v", 352, 288, 1, 3, 112, 1, repeat("I", 25)},
    {"intra_dc11.m2v", 352, 288, 1, 3, 112, 1, repeat("I", 25)},
    {"intra_odd_350x238.m2v", 350, 238, 1, 3, 112, 1, repeat("I", 25)},
    {"intra_flat.m2v", 176, 144, 1, 3, 112, 1, repeat("I", 10)},
    {"ipb_progressive.m2v", 352, 288, 1, 3, 112, 1, repeat("IBBPBBPBBPBB", 6) + "IBP"},
    {"ipb_interlaced.m2v", 720, 576, 1, 3, 112, 0, repeat("IBBPBBPBBPBBPBB", 3) + "IBBPP"},
    {"ipb_odd_350x238.m2v", 350, 238, 1, 3, 112, 1, repeat("IBBPBBPBBPBB", 4) + "IP"},
    {"ip_only.m2v", 352, 288, 1, 3, 112, 1, repeat("IPPPPPPPPPPP", 4) + "IP"},
    {"dualprime.m2v", 720, 576, 1, 3, 112, 0, repeat("IPPPPPPPPPPPPPP", 3) + "IPPPP"},
    {"dvd_program.video.m2v", 720, 576, 1, 3, 112, 1, repeat("IBBPBBPBBPBBPBB", 4) + "IBBPBBPBBPBBPBI"},
    {"bench_720x576.m2v", 720, 576, 1, 3, 112, 0, repeat("IBBPBBPBBPBBPBB", 13) + "IBBPP"},
    // vbv_buffer_size 597 is more than the ring holds: the fill test clamps it.
    {"bench_1920x1080.m2v", 1920, 1080, 3, 3, 597, 1, repeat("IBBPBBPBBPBBPBB", 6) + "IBBPBBPBBP"},
};

class CorpusStreamTest : public spine_test::EngineTest, public testing::WithParamInterface<StreamCase> {};

TEST_P(CorpusStreamTest, HeadersPictureTypesAndCleanSlices) {
    const StreamCase& c = GetParam();
    SPINE_LOAD_MEDIA(stream, c.file);
    initDecoder();
    for (uint32_t piece : {2048u, 65536u + 1000u}) {  // DVD-sized payloads; longer than the overrun area
        SCOPED_TRACE(piece);
        spine_test::EngineTest::SetUp();
        initDecoder();
        Walk walk = walkStream(stream, piece);
        ASSERT_TRUE(walk.opened);
        EXPECT_EQ(sequenceState.horizontalSize, c.width);
        EXPECT_EQ(sequenceState.verticalSize, c.height);
        EXPECT_EQ(walk.info.codedWidth, (c.width + 15) / 16 * 16);
        EXPECT_EQ(walk.info.aspectRatioInformation, c.aspect);
        EXPECT_EQ(walk.info.frameRateCode, c.frameRate);
        EXPECT_EQ(sequenceState.vbvBufferSize, c.vbv);
        EXPECT_EQ(sequenceState.progressiveSequence, c.progressive);
        EXPECT_EQ(sequenceState.chromaFormat, 1);
        EXPECT_EQ(walk.codedTypes, codedOrder(c.displayTypes));
        EXPECT_EQ(walk.displayTypes, c.displayTypes);
        EXPECT_EQ(walk.completed, walk.pictures);
        EXPECT_EQ(walk.abandoned, 0u);
        EXPECT_EQ(messageBoxRecord.count, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusStreamTest, testing::ValuesIn(kStreams),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(CorpusRefusalTest, MpegOneAndFourTwoTwoAreRefusedWithTheMessage) {
    for (const char* file : {"refuse_mpeg1.m1v", "refuse_422.m2v"}) {
        SCOPED_TRACE(file);
        resetEngineForTesting();
        SPINE_LOAD_MEDIA(stream, file);
        initDecoder();
        appendBitstream(stream.data(), uint32_t(std::min<size_t>(stream.size(), 65536)));
        SequenceInfo info{};
        EXPECT_EQ(openSequence(&info), 0);
        resetDecoder();
        appendBitstream(stream.data(), uint32_t(std::min<size_t>(stream.size(), 65536)));
        EXPECT_EQ(openSequence(&info), 0);  // and again on the next try
        EXPECT_EQ(messageBoxRecord.count, 2);
        EXPECT_EQ(messageBoxRecord.lastText, "This decoder only support 4:2:0 mode.");
        EXPECT_EQ(messageBoxRecord.lastCaption, "DVD Video Decoder");
        EXPECT_FALSE(decoderState.storesAllocated);
    }
    resetEngineForTesting();
}

}  // namespace
