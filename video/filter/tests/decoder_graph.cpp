/*
 * Builds and drives the filter graphs the decoder tests run: a push source feeds MPEG-2 samples to
 * the decoder filter, whose output goes either to a capturing sink timed by a manual clock or to
 * the system video renderer. SetUp creates the graph, the decoder and its control interface and
 * sets process-wide decoder settings; a test then calls build or buildWithVideoRenderer before
 * running, and TearDown stops the graph before releasing anything. decodeWithEngine,
 * referenceConversion and videoPayloadOfPacks compute expected frames and streams directly from
 * the engine, the converters and the pack unwrapper, outside any graph, so tests can compare them
 * with what the graph delivers.
 */
#include "decoder_graph.h"

#include <dvdmedia.h>

#include <cstring>

#include "harness/message_pump.h"
#include "video/engine/engine_state.h"
#include "video/engine/message_box.h"
#include "video/engine/test_hooks.h"
#include "video/engine/video_decoder.h"
#include "video/filter/converters/convert_frame.h"
#include "video/filter/converters/converters_reference.h"
#include "video/filter/converters/picture_adjust.h"
#include "video/filter/core/pack_unwrap.h"
#include "video/filter/output_control.h"
#include "video/filter/output_types.h"
#include "video/filter/video_decoder_filter.h"

// Returns the filter holding the reference taken by the query; if the query fails, the object is
// deleted and nullptr returned, which SetUp turns into a test failure.
IBaseFilter* createDecoderFilter() {
    HRESULT hr = S_OK;
    CUnknown* object = VideoDecoderFilter::CreateInstance(nullptr, &hr);
    if (!object) return nullptr;
    IBaseFilter* filter = nullptr;
    if (FAILED(object->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)))) {
        delete object;
        return nullptr;
    }
    return filter;
}

// Only the fields the tests vary are set. For example, (MEDIATYPE_Video, 352, 288, 4, 3) gives a
// 352x288 picture with a 4:3 display aspect, which getAspectOverride reports while the override is
// off.
CMediaType mpeg2InputType(const GUID& major, int width, int height, int aspectX, int aspectY) {
    CMediaType type(&major);
    type.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    type.SetFormatType(&FORMAT_MPEG2Video);
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(type.AllocFormatBuffer(sizeof(MPEG2VIDEOINFO)));
    info->hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->hdr.bmiHeader.biWidth = width;
    info->hdr.bmiHeader.biHeight = height;
    info->hdr.dwPictAspectRatioX = static_cast<DWORD>(aspectX);
    info->hdr.dwPictAspectRatioY = static_cast<DWORD>(aspectY);
    type.SetVariableSize();
    return type;
}

void DecoderGraphTest::SetUp() {
    ComTest::SetUp();
    mpeg2::recordMessageBoxesForTesting(true);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()),
              S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
    decoder.reset(createDecoderFilter());
    ASSERT_TRUE(decoder);
    ASSERT_EQ(decoder->QueryInterface(IID_IVideoDecoderControl, decoderControl.outVoid()), S_OK);
    // The timed logo stays off; the drain's logo is checked where it lands.
    setLogoTickSource([]() -> DWORD { return 1000; });
    // Compared with the unblended reference.
    decoderControl->setDeinterlaceMode(2);
    sink.reset(CaptureSink::create());
    clock.reset(ManualClock::create(0));
}

// Stopping first means no streaming thread is still delivering into the filters when they are
// released below.
void DecoderGraphTest::TearDown() {
    if (control) control->Stop();
    control.reset();
    decoderControl.reset();
    decoder.reset();
    source.reset();
    sink.reset();
    renderer.reset();
    graph.reset();
    clock.reset();
    ComTest::TearDown();
}

// Pin 0 is Video In and pin 2 is Video Out. The sink accepts only the given subtype, so
// ConnectDirect can succeed only on that output format. The manual clock lets the test, not real
// time, decide when samples are due.
void DecoderGraphTest::build(const CMediaType& inputType, std::vector<SourceSample> samples, const GUID& subtype) {
    source.reset(PushSource::create(inputType, std::move(samples)));
    ASSERT_TRUE(source);
    ASSERT_EQ(graph->AddFilter(source.get(), L"source"), S_OK);
    ASSERT_EQ(graph->AddFilter(decoder.get(), L"Quintaro Video Decoder Filter"), S_OK);
    ASSERT_EQ(graph->AddFilter(sink.get(), L"sink"), S_OK);
    ComPtr<IMediaFilter> media;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, media.outVoid()), S_OK);
    ASSERT_EQ(media->SetSyncSource(clock.get()), S_OK);
    auto* filter = static_cast<VideoDecoderFilter*>(decoder.get());
    videoIn = filter->GetPin(0);
    videoOut = filter->GetPin(2);
    ASSERT_TRUE(videoIn && videoOut);
    ASSERT_EQ(graph->ConnectDirect(source->GetPin(0), videoIn, nullptr), S_OK);
    sink->acceptOnly(MEDIATYPE_Video, subtype);
    ASSERT_EQ(graph->ConnectDirect(videoOut, sink->pin(), nullptr), S_OK);
}

// This builder finds the decoder's pins by name and takes the renderer's first enumerated pin as
// its input; it sets no manual clock.
void DecoderGraphTest::buildWithVideoRenderer(const CMediaType& inputType, std::vector<SourceSample> samples) {
    source.reset(PushSource::create(inputType, std::move(samples)));
    ASSERT_TRUE(source);
    ASSERT_EQ(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, renderer.outVoid()),
              S_OK);
    ASSERT_EQ(graph->AddFilter(source.get(), L"source"), S_OK);
    ASSERT_EQ(graph->AddFilter(decoder.get(), L"decoder"), S_OK);
    ASSERT_EQ(graph->AddFilter(renderer.get(), L"renderer"), S_OK);
    ComPtr<IPin> in, out, rendererIn;
    ASSERT_EQ(decoder->FindPin(L"In", in.out()), S_OK);
    ASSERT_EQ(decoder->FindPin(L"Out", out.out()), S_OK);
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(renderer->EnumPins(pins.out()), S_OK);
    ASSERT_EQ(pins->Next(1, rendererIn.out(), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(source->GetPin(0), in.get(), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(out.get(), rendererIn.get(), nullptr), S_OK);
    videoIn = static_cast<VideoDecoderFilter*>(decoder.get())->GetPin(0);
    videoOut = static_cast<VideoDecoderFilter*>(decoder.get())->GetPin(2);
}

// Messages are pumped while waiting because the decoder's timers fire on the thread that started
// streaming.
void DecoderGraphTest::runToEnd() {
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(pumpMessagesUntil([&] { return sink->endOfStreamCount() > 0; }, 60000)) << "no end of stream";
}

// Decodes the whole stream in 2048-byte pieces using the engine alone. B pictures (coding type 3)
// are skipped until two reference pictures exist. Each reference picture from the second on is
// kept, and at the end the last reference is flushed, so frames come out in display order.
OracleDecode decodeWithEngine(const std::vector<uint8_t>& stream) {
    OracleDecode d;
    mpeg2::initDecoder();
    bool opened = false;
    int references = 0;
    auto keep = [&](mpeg2::FramePlanes planes) {
        // 4:2:0 planes: for a 352x288 coded size, luma is 101376 bytes and each chroma plane
        // 25344.
        const size_t luma = static_cast<size_t>(d.codedWidth) * static_cast<size_t>(d.codedHeight);
        OracleFrame f;
        f.y.assign(planes[0], planes[0] + luma);
        f.cb.assign(planes[1], planes[1] + luma / 4);
        f.cr.assign(planes[2], planes[2] + luma / 4);
        d.frames.push_back(std::move(f));
    };
    auto one = [&]() -> bool {
        if (!opened) {
            mpeg2::SequenceInfo info{};
            if (!mpeg2::openSequence(&info)) return false;
            opened = true;
            d.codedWidth = info.codedWidth;
            d.codedHeight = info.codedHeight;
        }
        if (!mpeg2::decodeNextPictureHeaders()) return false;
        const int type = mpeg2::pictureCodingType();
        // Returning true rather than false keeps the caller decoding once this picture is skipped.
        if (type == 3 && references < 2) return true;
        mpeg2::FramePlanes display = nullptr;
        mpeg2::decodePicture(&display);
        // A frame coded as two field pictures needs a second set of headers and a second decode
        // before it is complete.
        while (!mpeg2::isFrameComplete()) {
            if (!mpeg2::decodeNextPictureHeaders()) return false;
            mpeg2::decodePicture(&display);
        }
        if (type != 3) ++references;
        if (type == 3 || references >= 2) keep(display);
        return true;
    };
    for (size_t at = 0; at < stream.size(); at += 2048) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(2048, stream.size() - at));
        mpeg2::appendBitstream(stream.data() + at, n);
        while (mpeg2::hasDecodableData())
            if (!one()) break;
    }
    mpeg2::signalEndOfStream();
    // After end of stream, pictures still buffered in the engine are decoded until it reports
    // drained.
    while (!mpeg2::isDrained())
        if (!one()) break;
    mpeg2::FramePlanes last = nullptr;
    if (references > 0 && mpeg2::flushLastReference(&last)) keep(last);
    mpeg2::closeDecoder();
    // Left as a newly made filter leaves it.
    mpeg2::initDecoder();
    return d;
}

// Uses neutral picture adjustment, contrast 128 and brightness 0, the values the tests restore,
// and a zero-filled buffer of the type's full frame size.
std::vector<uint8_t> referenceConversion(const OracleFrame& frame, const OracleDecode& decode,
                                         const AM_MEDIA_TYPE& type, int width, int height) {
    vfilter::OutputGeometry g;
    const vfilter::OutputTypeInfo info = outputTypeInfo(type);
    vfilter::PictureAdjustConstants adjust{};
    vfilter::setPictureAdjust(adjust, 128, 0);
    const vfilter::ConverterSettings settings{width, height, false, 2, false, 0};
    vfilter::selectOutputFormat(g, &info, settings, adjust, vfilter::referenceConverterTable());
    std::vector<uint8_t> out(outputFrameBytes(type), 0);
    const vfilter::DecodedFrame decoded{frame.y.data(), frame.cb.data(), frame.cr.data(),
                                        static_cast<uint32_t>(decode.codedWidth),
                                        static_cast<uint32_t>(decode.codedHeight)};
    vfilter::convertFrame(g, adjust, decoded, width, height, 0, out.data(), out.size());
    return out;
}

// Concatenates the video payload of each DVD pack, skipping packs where the unwrapper finds none,
// to give the elementary stream the decoder should see.
std::vector<uint8_t> videoPayloadOfPacks(const std::vector<SourceSample>& packs) {
    std::vector<uint8_t> stream;
    for (const SourceSample& p : packs) {
        const vfilter::PackPayload payload = vfilter::unwrapDvdPack(p.bytes.data(), p.bytes.size());
        if (payload.found)
            stream.insert(stream.end(), p.bytes.begin() + static_cast<long>(payload.offset),
                          p.bytes.begin() + static_cast<long>(payload.offset + payload.length));
    }
    return stream;
}
