// Snapshots of a real graph under Wine: QuintaroVideo decoding a corpus
// MPEG-2 stream into Wine's Video Renderer. The decoder's road must give the
// decoder's own frame through the snapshot formula; the renderer's road the
// renderer's image as it hands it out.
#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>

#include <gtest/gtest.h>

#include "../../../framework/nx_frame.h"
#include "../../../framework/playback_components.h"
#include "harness/message_pump.h"
#include "harness/push_source.h"
#include "harness/source_samples.h"
#include "snapshot_test_support.h"
#include "test_support.h"
#include "video/filter/video_decoder_control.h"
#include "video/filter/video_decoder_identity.h"

namespace {

// The library beside the test program, straight through its class factory.
IBaseFilter* createVideoDecoder() {
    // The static loads the library once per process and never frees it, so the filter's code stays
    // loaded for every test that makes one.
    static HMODULE module = LoadLibraryA("QuintaroVideo.ax");
    if (!module) return nullptr;
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    // The cast goes through void* to turn the FARPROC into the exported class-object function's
    // type.
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(CLSID_VideoDecoderFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    IBaseFilter* filter = nullptr;
    // The result is not checked: on failure filter stays null, which SetUp asserts on. The factory
    // is released whether or not creation worked.
    factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    factory->Release();
    return filter;
}

// Media type for the push source. Only the header size, the picture size and a 4:3 aspect are
// filled in the MPEG2VIDEOINFO, and samples are marked as variable in size.
CMediaType mpeg2Type(int width, int height) {
    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    type.SetFormatType(&FORMAT_MPEG2Video);
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(type.AllocFormatBuffer(sizeof(MPEG2VIDEOINFO)));
    info->hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->hdr.bmiHeader.biWidth = width;
    info->hdr.bmiHeader.biHeight = height;
    info->hdr.dwPictAspectRatioX = 4;
    info->hdr.dwPictAspectRatioY = 3;
    type.SetVariableSize();
    return type;
}

// Returns the first pin of the given direction with a reference the caller owns, or null when the
// filter has none; the enumerator is released on return.
IPin* firstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.out()))) return nullptr;
    for (IPin* pin = nullptr; pins->Next(1, &pin, nullptr) == S_OK;) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == direction) return pin;
        // Pins of the other direction are released as the loop passes them.
        pin->Release();
    }
    return nullptr;
}

class SnapshotGraphTest : public ComTest {
protected:
    // Builds the source, the decoder and Wine's renderer into a fresh graph and joins them with
    // ConnectDirect, so no other filter is inserted between them. Each step asserts, so a test
    // body runs only on a fully connected graph; a missing corpus stream skips the test instead.
    void SetUp() override {
        ComTest::SetUp();
        std::vector<uint8_t> stream;
        READ_CORPUS_OR_SKIP("ipb_progressive.m2v", stream);
        ASSERT_EQ(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()),
            S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
        decoder.reset(createVideoDecoder());
        ASSERT_TRUE(decoder) << "QuintaroVideo.ax beside the test program";
        ASSERT_EQ(decoder->QueryInterface(IID_IVideoDecoderControl, decoderControl.outVoid()), S_OK);
        // The stream is cut into 8192-byte chunks and offered as 352 x 288 MPEG-2 video, the size
        // the tests later expect from the decoder.
        source.reset(PushSource::create(mpeg2Type(352, 288), elementaryStreamChunks(stream, 8192)));
        ASSERT_EQ(
            CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, renderer.outVoid()),
            S_OK);
        graph->AddFilter(source.get(), L"source");
        graph->AddFilter(decoder.get(), nullptr);
        graph->AddFilter(renderer.get(), L"Video Renderer");
        // The decoder's input pin is found by direction, its output pin by the name "Out".
        ComPtr<IPin> in(firstPin(decoder.get(), PINDIR_INPUT)), rendererIn(firstPin(renderer.get(), PINDIR_INPUT));
        ComPtr<IPin> out;
        ASSERT_EQ(decoder->FindPin(L"Out", out.out()), S_OK);
        ASSERT_EQ(graph->ConnectDirect(source->GetPin(0), in.get(), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(out.get(), rendererIn.get(), nullptr), S_OK);
        // IBasicVideo is taken from the graph, which passes it on to the renderer.
        ASSERT_EQ(graph->QueryInterface(IID_IBasicVideo, basicVideo.outVoid()), S_OK);
        writer = static_cast<SnapshotWriter*>(createComponent(COMPONENT_ID_SNAPSHOT_WRITER));
        ASSERT_NE(writer, nullptr);
        path = snapshotTestPath("graph.bmp");
        // An earlier run's file is removed so that no test can pass on a stale snapshot.
        DeleteFileA(path.c_str());
    }
    void TearDown() override {
        // The graph is stopped before anything is released, so no streaming thread runs into
        // released filters. Interfaces on the filters go before the filters themselves, and the
        // graph goes last.
        if (control) control->Stop();
        if (writer) writer->release();
        DeleteFileA(path.c_str());
        basicVideo.reset();
        decoderControl.reset();
        source.reset();
        renderer.reset();
        decoder.reset();
        control.reset();
        graph.reset();
        ComTest::TearDown();
    }

    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<IBaseFilter> decoder, renderer;
    ComPtr<IVideoDecoderControl> decoderControl;
    ComPtr<PushSource> source;
    ComPtr<IBasicVideo> basicVideo;
    SnapshotWriter* writer = nullptr;
    std::string path;
};

// Runs the stream to its end, waiting up to 60 seconds, and snapshots by the decoder road. It then
// compares the file against the frame the decoder still holds.
TEST_F(SnapshotGraphTest, DecoderRoadGivesTheDecodersFrameThroughTheFormula) {
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_TRUE(waitForCompletion(graph.get(), 60000));
    ASSERT_TRUE(writer->saveSnapshot(basicVideo.get(), path.c_str(), decoderControl.get()));

    // The frame on display, as the decoder hands it to anyone who asks.
    BYTE* planes[3] = {};
    LONG width = 0, height = 0;
    ASSERT_EQ(decoderControl->getCurrentFrame(planes, &width, &height, nullptr, nullptr), S_OK);
    ASSERT_EQ(width, 352);
    ASSERT_EQ(height, 288);
    ASSERT_TRUE(planes[0] && planes[1] && planes[2]);
    // Rows are the picture width apart, so each chroma plane is 176 x 144 bytes.
    const std::vector<uint8_t> y(planes[0], planes[0] + 352 * 288), cb(planes[1], planes[1] + 176 * 144),
        cr(planes[2], planes[2] + 176 * 144);
    // A spread of more than 64 luma levels rules out a flat frame, on which the formula could
    // match by chance.
    ASSERT_GT(*std::max_element(y.begin(), y.end()) - *std::min_element(y.begin(), y.end()), 64)
        << "a picture, not a blank frame";

    const auto file = readFileBytes(path);
    // 54 bytes of file and information headers come first, then 3 bytes a pixel with no row
    // padding, since 352 x 3 = 1056 is a multiple of 4.
    ASSERT_EQ(file.size(), size_t(54) + 3 * 352 * 288);
    // Little-endian header fields: file size at offset 2, pixel offset at 10, width at 18 and
    // height at 22.
    EXPECT_EQ(readLe32(&file[2]), file.size());
    EXPECT_EQ(readLe32(&file[10]), 54u);
    EXPECT_EQ(readLe32(&file[18]), 352u);
    EXPECT_EQ(readLe32(&file[22]), 288u);
    EXPECT_TRUE(std::vector<uint8_t>(file.begin() + 54, file.end()) == expectedSnapshotPixels(y, cb, cr, 352, 288));
}

TEST_F(SnapshotGraphTest, RendererRoadWritesTheRenderersImage) {
    // Paused, the renderer holds the first frame as its current image.
    control->Pause();
    OAFilterState state = State_Stopped;
    ASSERT_TRUE(
        pumpMessagesUntil([&] { return control->GetState(0, &state) == S_OK && state == State_Paused; }, 20000));
    // The image as the renderer hands it out. Wine's renderer answers the
    // size query without a buffer with E_POINTER, so ask with room to spare;
    // its length is its header and the image size it states.
    std::vector<uint8_t> image(4 << 20);
    long size = static_cast<long>(image.size());
    ASSERT_EQ(basicVideo->GetCurrentImage(&size, reinterpret_cast<long*>(image.data())), S_OK);
    // The image starts with its information header, so bytes 14 and 15 hold its bit count.
    const uint32_t bits = image[14] | image[15] << 8;
    ASSERT_TRUE(bits == 16 || bits == 24 || bits == 32) << bits;
    // Offset 20 holds the stated image size, which must equal width x height x bytes per pixel.
    ASSERT_EQ(readLe32(&image[20]), 352u * 288u * bits / 8);
    // Compression 3 adds three 4-byte masks after the 40-byte header. Trimming to header, masks
    // and pixels drops the spare room before the comparison.
    const size_t masks = readLe32(&image[16]) == 3 ? 12 : 0;
    image.resize(40 + masks + 352 * 288 * bits / 8);

    ASSERT_TRUE(writer->saveSnapshot(basicVideo.get(), path.c_str(), nullptr));
    const auto file = readFileBytes(path);
    // The writer adds only the 14-byte file header in front of the image.
    ASSERT_EQ(file.size(), image.size() + 14);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(readLe32(&file[2]), file.size());
    const uint32_t compression = readLe32(&image[16]);
    ASSERT_TRUE(compression == 0 || compression == 3) << compression;
    // Pixels start after the 14 + 40 header bytes, plus 12 for the masks: 54 or 66.
    EXPECT_EQ(readLe32(&file[10]), compression == 3 ? 66u : 54u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin() + 14));
    // Offset 4 of the information header holds its width.
    EXPECT_EQ(readLe32(&image[4]), 352u) << "the renderer's picture width";
}

TEST_F(SnapshotGraphTest, DecoderRoadWorksWhileThePausedGraphHoldsItsDelivery) {
    // Paused, the streaming thread waits in its delivery to the renderer for as
    // long as the graph stays paused; a snapshot must not wait with it.
    control->Pause();
    OAFilterState state = State_Stopped;
    ASSERT_TRUE(
        pumpMessagesUntil([&] { return control->GetState(0, &state) == S_OK && state == State_Paused; }, 20000));
    // Carries the arguments in and the result out, since a thread start routine takes only one
    // pointer.
    struct Call {
        SnapshotWriter* writer;
        IBasicVideo* renderer;
        IVideoDecoderControl* decoder;
        const char* path;
        bool result;
    } call{writer, basicVideo.get(), decoderControl.get(), path.c_str(), false};
    struct Worker {
        static DWORD WINAPI run(void* context) {
            auto* c = static_cast<Call*>(context);
            c->result = c->writer->saveSnapshot(c->renderer, c->path, c->decoder);
            return 0;
        }
    };
    HANDLE thread = CreateThread(nullptr, 0, Worker::run, &call, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Messages keep being pumped on the test thread while the worker runs, for up to 10 seconds.
    const bool returned = pumpMessagesUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 10000);
    if (!returned) control->Stop();  // lets the thread go before the test ends
    // Once the graph is stopped the worker must finish. This waits without limit so the handle is
    // closed before any assertion can return.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    ASSERT_TRUE(returned) << "the snapshot waited for the paused graph";
    EXPECT_TRUE(call.result);
    // The file size shows that the decoder road wrote a full 352 x 288 snapshot.
    EXPECT_EQ(readFileBytes(path).size(), size_t(54) + 3 * 352 * 288);
}

}  // namespace
