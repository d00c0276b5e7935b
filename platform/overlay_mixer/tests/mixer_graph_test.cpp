// The Overlay Mixer in real graphs: without a caption input its output is the
// decoder's frames byte for byte; with the Line 21 Decoder's picture the
// frames change only where the caption stands.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "graph_helpers.h"

namespace {

// Makes the byte's seven low bits carry odd parity by setting bit 7 when they hold an even number
// of ones. Example: 'C' (0x43) has three ones and stays 0x43, while 'A' (0x41) has two and becomes
// 0xC1.
uint8_t parity(uint8_t b) {
    b &= 0x7F;
    int ones = 0;
    for (int i = 0; i < 7; ++i) ones += (b >> i) & 1;
    return ones % 2 ? b : uint8_t(b | 0x80);
}

// One DVD caption block: paint-on, row 15, "CAPTIONS".
std::vector<uint8_t> paintOnBlock() {
    // Each pair is two bytes sent together. The four control pairs are each sent twice, and the
    // eight letters go out two per pair.
    const uint8_t pairs[][2] = {{0x14, 0x29}, {0x14, 0x29}, {0x14, 0x70}, {0x14, 0x70},
                                {'C', 'A'},   {'P', 'T'},   {'I', 'O'},   {'N', 'S'}};
    // An MPEG-2 user-data start code (00 00 01 B2), followed by the block's fixed header bytes.
    std::vector<uint8_t> block = {0, 0, 1, 0xB2, 'C', 'C', 1, 0xF8, uint8_t(0x80 | (8 << 1))};
    // Each pair becomes a six-byte group: both bytes are parity-coded and sit between fixed marker
    // bytes. Eight pairs add 48 bytes to the 9-byte header, 57 in all.
    for (const auto& p : pairs) block.insert(block.end(), {0xFF, parity(p[0]), parity(p[1]), 0xFE, 0x80, 0x80});
    return block;
}

// Only the first GOP header gets the block. A stream without a GOP start code comes back
// unchanged.
std::vector<uint8_t> withCaptionAfterFirstGop(std::vector<uint8_t> stream) {
    // i + 3 < size keeps the four-byte start-code match inside the stream.
    for (size_t i = 0; i + 3 < stream.size(); ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && stream[i + 3] == 0xB8) {
            const std::vector<uint8_t> block = paintOnBlock();
            // The GOP start code is four bytes and its header fields four more. Inserting at i + 8
            // puts the user data straight after the first GOP header.
            stream.insert(stream.begin() + long(i + 8), block.begin(), block.end());
            break;
        }
    }
    return stream;
}

// Direct sends the decoder straight into the capture sink. The two mixer routes differ only in
// whether the decoder hands out caption data.
enum class Route { Direct, MixerOnly, MixerWithCaptions };

// Builds a fresh graph for each route, so all three runs decode the same stream from the start and
// their sample lists can be compared index by index.
std::vector<CapturedSample> framesThrough(const std::vector<uint8_t>& stream, Route route) {
    CaptionGraph g;
    EXPECT_TRUE(g.create(stream, 352, 288));
    if (route == Route::Direct) {
        g.sink.reset(CaptureSink::create());
        // Limiting the sink to RGB32 makes the direct frames the same format the mixer routes are
        // asked for. Only then can the frame bytes be compared.
        g.sink->acceptOnly(MEDIATYPE_Video, MEDIASUBTYPE_RGB32);
        EXPECT_EQ(g.graph->AddFilter(g.sink.get(), L"sink"), S_OK);
        EXPECT_EQ(g.graph->ConnectDirect(g.source->GetPin(0), CaptionGraph::pin(g.decoder.get(), L"Video In"), nullptr),
                  S_OK);
        EXPECT_EQ(g.graph->Connect(CaptionGraph::pin(g.decoder.get(), L"Video Out"), g.sink->pin()), S_OK);
    } else {
        EXPECT_TRUE(g.connectByHand(false, route == Route::MixerWithCaptions, MEDIASUBTYPE_RGB32));
    }
    g.line21Control->SetServiceState(AM_L21_CCSTATE_On);
    g.decoderControl->enableClosedCaptions(route == Route::MixerWithCaptions);
    EXPECT_TRUE(g.runToCompletion(60000));
    g.decoderControl->enableClosedCaptions(FALSE);
    // With no sink there are no samples, so the size assertions in the test fail rather than the
    // comparison reading past an empty list.
    return g.sink ? g.sink->samples() : std::vector<CapturedSample>{};
}

class OverlayMixerTest : public ComTest {};

TEST_F(OverlayMixerTest, PassesFramesThroughAndBlendsOnlyTheCaption) {
    std::vector<uint8_t> file;
    READ_CORPUS_OR_SKIP("ip_only.m2v", file);
    ASSERT_TRUE(registerStandIns());
    const std::vector<uint8_t> stream = withCaptionAfterFirstGop(file);
    const std::vector<CapturedSample> direct = framesThrough(stream, Route::Direct);
    const std::vector<CapturedSample> mixed = framesThrough(stream, Route::MixerOnly);
    const std::vector<CapturedSample> captioned = framesThrough(stream, Route::MixerWithCaptions);
    ASSERT_GT(direct.size(), 40u);
    // Index-by-index comparison needs the same frame count from every route.
    ASSERT_EQ(mixed.size(), direct.size());
    ASSERT_EQ(captioned.size(), direct.size());
    const int width = 352, height = 288;
    size_t framesWithCaption = 0;
    for (size_t i = 0; i < direct.size(); ++i) {
        // Without a caption input the mixer must not touch a single byte, and must keep each
        // sample's start and stop times.
        ASSERT_TRUE(mixed[i].bytes == direct[i].bytes) << "frame " << i;
        EXPECT_EQ(mixed[i].start, direct[i].start) << "frame " << i;
        EXPECT_EQ(mixed[i].stop, direct[i].stop) << "frame " << i;
        ASSERT_EQ(captioned[i].bytes.size(), direct[i].bytes.size());
        size_t changed = 0, outside = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // RGB32 is bottom up: buffer row 0 is the picture's last row.
                const size_t at = (size_t(height - 1 - y) * width + x) * 4;
                // Only the first three bytes of each pixel are compared, so a change in the fourth
                // byte alone does not count as changed.
                if (std::equal(direct[i].bytes.begin() + long(at), direct[i].bytes.begin() + long(at + 3),
                               captioned[i].bytes.begin() + long(at)))
                    continue;
                ++changed;
                // Row 15 of the caption grid, its first eight columns, scaled to
                // the frame.
                if (x < 30 || x > 110 || y < 240 || y > 265) ++outside;
            }
        }
        EXPECT_EQ(outside, 0u) << "frame " << i;
        // A frame counts as captioned only when more than 200 pixels differ, so a few stray pixels
        // inside the box do not count.
        if (changed > 200) ++framesWithCaption;
    }
    // Shown from the first GOP on, as it is painted on.
    EXPECT_GE(framesWithCaption, direct.size() - 2);
}

}  // namespace

namespace {

// Whether the decoder connects straight to the renderer with this subtype.
bool rendererTakesDirectly(const std::vector<uint8_t>& stream, const GUID& subtype, const CLSID& rendererClsid) {
    // Answers false on any failed step: graph setup, creating or adding the renderer, finding its
    // first pin, or linking source to decoder.
    CaptionGraph g;
    if (!g.create(stream, 352, 288)) return false;
    ComPtr<IBaseFilter> renderer;
    if (FAILED(CoCreateInstance(rendererClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, renderer.outVoid())) ||
        g.graph->AddFilter(renderer.get(), L"Video Renderer") != S_OK)
        return false;
    ComPtr<IEnumPins> pins;
    renderer->EnumPins(pins.out());
    ComPtr<IPin> input;
    // The renderer's first enumerated pin is used as its input.
    if (pins->Next(1, input.out(), nullptr) != S_OK) return false;
    if (g.graph->ConnectDirect(g.source->GetPin(0), CaptionGraph::pin(g.decoder.get(), L"Video In"), nullptr) != S_OK)
        return false;
    IPin* videoOut = CaptionGraph::pin(g.decoder.get(), L"Video Out");
    ComPtr<IEnumMediaTypes> types;
    videoOut->EnumMediaTypes(types.out());
    bool linked = false;
    // Tries the decoder's offered types in its own order, only those with the asked subtype, and
    // stops at the first one the renderer accepts.
    for (AM_MEDIA_TYPE* t = nullptr; !linked && types->Next(1, &t, nullptr) == S_OK;) {
        linked = t->subtype == subtype && g.graph->ConnectDirect(videoOut, input.get(), t) == S_OK;
        // Each enumerated type is freed whether or not it was tried.
        DeleteMediaType(t);
    }
    return linked;
}

// For each renderer and subtype, the mixer path must connect exactly when the decoder alone could
// connect to that renderer, neither more nor less.
TEST_F(OverlayMixerTest, EveryTypeTheRendererTakesGoesThroughTheMixer) {
    std::vector<uint8_t> file;
    READ_CORPUS_OR_SKIP("ip_only.m2v", file);
    ASSERT_TRUE(registerStandIns());
    struct Renderer {
        const CLSID* clsid;
        const char* name;
    };
    // Two renderers times five subtypes makes ten combinations.
    const Renderer renderers[] = {{&CLSID_VideoRenderer, "Video Renderer"}, {&CLSID_VideoMixingRenderer, "VMR-7"}};
    const GUID* subtypes[] = {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB565,
                              &MEDIASUBTYPE_RGB555};
    const char* names[] = {"YUY2", "RGB32", "RGB24", "RGB565", "RGB555"};
    int taken = 0;
    for (const Renderer& r : renderers) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(std::string(r.name) + " " + names[i]);
            const bool direct = rendererTakesDirectly(file, *subtypes[i], *r.clsid);
            // Printed so a run shows which combinations the platform's renderers accept, since the
            // expectation follows from them.
            std::printf("%s takes %s: %s\n", r.name, names[i], direct ? "yes" : "no");
            CaptionGraph g;
            ASSERT_TRUE(g.create(file, 352, 288));
            EXPECT_EQ(g.connectByHand(true, true, *subtypes[i], *r.clsid), direct);
            if (!direct) continue;
            ++taken;
            AM_MEDIA_TYPE decoded{}, rendered{};
            ASSERT_EQ(CaptionGraph::pin(g.decoder.get(), L"Video Out")->ConnectionMediaType(&decoded), S_OK);
            ASSERT_EQ(CaptionGraph::pin(g.mixer.get(), L"Output")->ConnectionMediaType(&rendered), S_OK);
            // The mixer's output must carry the decoder's subtype and format type unchanged. The
            // mixer does not convert.
            EXPECT_TRUE(decoded.subtype == rendered.subtype && decoded.formattype == rendered.formattype);
            FreeMediaType(decoded);
            FreeMediaType(rendered);
            g.line21Control->SetServiceState(AM_L21_CCSTATE_On);
            g.decoderControl->enableClosedCaptions(TRUE);
            EXPECT_TRUE(g.runToCompletion(60000));
            g.decoderControl->enableClosedCaptions(FALSE);
        }
    }
    // At least 3 of the 10 combinations must connect, so the test cannot pass with nothing
    // checked.
    EXPECT_GE(taken, 3);
}

}  // namespace

namespace {

// The brightest byte of the renderer's current picture, or -1 when it has none.
int brightestOfCurrentImage(IBaseFilter* renderer) {
    // Returns -1 when the renderer offers no IBasicVideo, reports no size, or gives no image.
    ComPtr<IBasicVideo> basic;
    if (FAILED(renderer->QueryInterface(IID_IBasicVideo, basic.outVoid()))) return -1;
    long width = 0, height = 0;
    basic->get_VideoWidth(&width);
    basic->get_VideoHeight(&height);
    // Room for the largest image (Wine answers no size to a call without a buffer).
    long size = long(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)) + width * height * 4;
    // The size is rounded up to whole longs, so the buffer is long-aligned for the header cast.
    std::vector<long> image((size_t(size) + sizeof(long) - 1) / sizeof(long));
    if (width <= 0 || height <= 0 || FAILED(basic->GetCurrentImage(&size, image.data()))) return -1;
    auto header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
    auto bits = reinterpret_cast<const uint8_t*>(header) + header->biSize;
    // The scan ends at the size as it stands after GetCurrentImage, not at the size the buffer was
    // allocated with.
    auto end = reinterpret_cast<const uint8_t*>(image.data()) + size;
    int brightest = 0;
    for (auto p = bits; p < end; ++p) brightest = std::max<int>(brightest, *p);
    return brightest;
}

// A paused graph into Wine's GDI renderer, which finishes its pause only
// with a picture: the decoder's first one, or, when the decoder has none to
// give (less than a full buffer of a stream that goes on, as a disc's still
// menu), the mixer's blank surface a moment later. Without it the graph
// would never run.
TEST_F(OverlayMixerTest, APausedRendererWithoutAPictureGetsTheBlankSurface) {
    std::vector<uint8_t> file;
    READ_CORPUS_OR_SKIP("ip_only.m2v", file);
    ASSERT_TRUE(registerStandIns());
    struct Case {
        const char* name;
        size_t bytes;
        bool blank;
    } cases[] = {{"the whole stream", file.size(), false}, {"its first 16 KB", 16384, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // std::min keeps the cut inside a corpus file that is shorter than the case asks for.
        const std::vector<uint8_t> stream(file.begin(), file.begin() + long(std::min(c.bytes, file.size())));
        CaptionGraph g;
        ASSERT_TRUE(g.create(stream, 352, 288));
        // No end-of-stream at the end of the data, so the cut stream looks like one that goes on.
        // The renderer can then finish pausing only with the mixer's blank surface.
        g.source->setEndOfStreamAtEnd(false);
        ASSERT_TRUE(g.connectByHand(true, false, MEDIASUBTYPE_RGB32, CLSID_VideoRenderer));
        ComPtr<IMediaControl> control;
        ASSERT_EQ(g.graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
        control->Pause();
        OAFilterState state = State_Stopped;
        // S_OK within 5000 ms means the pause finished. A renderer still waiting reports an
        // intermediate state instead.
        EXPECT_EQ(control->GetState(5000, &state), S_OK) << "the renderer still waits for a picture";
        EXPECT_EQ(state, State_Paused);
        const int brightest = brightestOfCurrentImage(g.renderer.get());
        // A blank surface is all zero bytes, while a decoded picture has some byte above 64.
        if (c.blank)
            EXPECT_EQ(brightest, 0);
        else
            EXPECT_GT(brightest, 64);
        // And it runs.
        control->Run();
        EXPECT_EQ(control->GetState(5000, &state), S_OK);
        EXPECT_EQ(state, State_Running);
    }
}

}  // namespace
