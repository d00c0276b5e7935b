/*
 * Helpers for the audio filter's tests: finding and loading QuintaroAudio.ax directly, making
 * filters through its own class factory without the registry, a decode that stands as the
 * reference, AC-3 media types, and a graph fixture. The fixture has a fixed order. SetUp loads the
 * library and creates the graph, its control, the filter and the sink. build adds source, filter
 * and sink and connects them directly. TearDown stops the graph and releases every COM object
 * before it asks the library whether it can unload, so any object still alive shows up as a leak.
 */
#include "audio_test_support.h"

#include <mmreg.h>

#include "audio/ac3/ac3_decoder.h"
#include "audio/ac3/ac3_state.h"

// Takes the folder of the running program, up to and including its last slash or backslash, and
// appends the module name; with no separator at all, find_last_of gives npos, npos + 1 wraps to 0
// and the bare name remains.
std::wstring audioFilterPath() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return folder + L"QuintaroAudio.ax";
}

// Loads the module by path and resolves both exports; it succeeds only when both are found, and
// create and the leak check call through these pointers.
bool AudioFilterLibrary::load() {
    module = LoadLibraryW(audioFilterPath().c_str());
    if (!module) return false;
    getClassObject = reinterpret_cast<decltype(getClassObject)>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    canUnloadNow =
        reinterpret_cast<decltype(canUnloadNow)>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    return getClassObject && canUnloadNow;
}

// The module is freed only here, so this object must outlive every filter made through it.
AudioFilterLibrary::~AudioFilterLibrary() {
    if (module) FreeLibrary(module);
}

// Fetches the class factory for the decoder's class from the module's own export, creates the
// object on it and releases the factory whatever the result; a failed factory lookup returns its
// HRESULT unchanged.
HRESULT AudioFilterLibrary::create(IUnknown* outer, REFIID riid, void** object) {
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(CLSID_AudioDecoderFilter, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, object);
    factory->Release();
    return hr;
}

// Decodes the stream window by window the way the header describes, keeping the offset and PCM
// size of each call that produced output.
ReferenceDecode referenceDecode(const std::vector<uint8_t>& stream) {
    constexpr uint32_t kWindow = 8192;
    std::vector<uint8_t> data(stream);
    // The copy is padded with zero bytes past the real data, so a decode near the end can read
    // beyond the stream inside the buffer.
    data.resize(stream.size() + ac3::kMaxFrameBytes + 16, 0);
    ReferenceDecode result;
    // One static output buffer is reused by every call, so concurrent reference decodes would
    // share it.
    static uint8_t pcm[ac3::kMaxOutputBytes];
    ac3::ac3DecoderInit();
    size_t pos = 0;
    while (pos < stream.size()) {
        // The window is 8192 bytes, or whatever remains near the end; e.g. with 20000 bytes left
        // at pos 15000, len is 5000.
        uint32_t len = stream.size() - pos < kWindow ? static_cast<uint32_t>(stream.size() - pos) : kWindow;
        // len goes in as the window size, and the loop uses what comes back as the count of bytes
        // to advance.
        int bytes = ac3::decodeFrame(data.data() + pos, &len, pcm);
        if (bytes > 0) {
            result.pcm.insert(result.pcm.end(), pcm, pcm + bytes);
            result.windowStart.push_back(static_cast<uint32_t>(pos));
            result.frameBytes.push_back(bytes);
        }
        // A call that consumes nothing ends the decode; without this check the loop would never
        // advance.
        if (len == 0) break;
        pos += len;
    }
    ac3::ac3DecoderStop();
    return result;
}

CMediaType ac3InputType(bool packs, int rate) {
    CMediaType type(packs ? &MEDIATYPE_DVD_ENCRYPTED_PACK : &MEDIATYPE_Audio);
    type.SetSubtype(&MEDIASUBTYPE_DOLBY_AC3);
    // A nonzero rate adds a WAVEFORMATEX with two channels at that rate; rate 0 leaves the type
    // with no format block at all.
    if (rate) {
        type.SetFormatType(&FORMAT_WaveFormatEx);
        auto* wave = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
        wave->wFormatTag = WAVE_FORMAT_DOLBY_AC3_SPDIF;
        wave->nChannels = 2;
        wave->nSamplesPerSec = static_cast<DWORD>(rate);
        wave->nAvgBytesPerSec = 24000;
        wave->nBlockAlign = 1;
    } else {
        type.SetFormatType(&FORMAT_None);
    }
    // Marks the type as having samples of varying size, since the chunks pushed by the tests
    // differ in length.
    type.SetVariableSize();
    return type;
}

std::vector<uint8_t> capturedPcm(const std::vector<CapturedSample>& samples) {
    std::vector<uint8_t> pcm;
    for (const CapturedSample& s : samples) pcm.insert(pcm.end(), s.bytes.begin(), s.bytes.end());
    return pcm;
}

void AudioGraphTest::SetUp() {
    ComTest::SetUp();
    ASSERT_TRUE(library.load()) << "QuintaroAudio.ax not loadable";
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()),
              S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
    ASSERT_EQ(library.create(nullptr, IID_IBaseFilter, filter.outVoid()), S_OK);
    ASSERT_EQ(filter->QueryInterface(IID_IAudioDecoderControl, decoderControl.outVoid()), S_OK);
    sink.reset(CaptureSink::create());
    ASSERT_TRUE(sink);
}

// Stops the graph first so no streaming thread is still inside the filter, and then drops every
// reference before the leak check.
void AudioGraphTest::TearDown() {
    if (control) control->Stop();
    control.reset();
    decoderControl.reset();
    filter.reset();
    source.reset();
    sink.reset();
    graph.reset();
    // The pointer is only set when load got that far, so a SetUp that failed early skips the leak
    // check.
    if (library.canUnloadNow) {
        EXPECT_EQ(library.canUnloadNow(), S_OK) << "leaked objects of the filter library";
    }
    ComTest::TearDown();
}

void AudioGraphTest::build(const CMediaType& type, std::vector<SourceSample> samples, IReferenceClock* clock,
                           bool noClock) {
    source.reset(PushSource::create(type, std::move(samples)));
    ASSERT_TRUE(source);
    ASSERT_EQ(graph->AddFilter(source.get(), L"source"), S_OK);
    ASSERT_EQ(graph->AddFilter(filter.get(), kAudioDecoderName), S_OK);
    ASSERT_EQ(graph->AddFilter(sink.get(), L"sink"), S_OK);
    ComPtr<IPin> in, out;
    ASSERT_EQ(filter->FindPin(L"In", in.out()), S_OK);
    ASSERT_EQ(filter->FindPin(L"Out", out.out()), S_OK);
    ASSERT_EQ(graph->ConnectDirect(source->GetPin(0), in.get(), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(out.get(), sink->GetPin(0), nullptr), S_OK);
    // With a clock, the graph runs on that clock. With noClock and a null clock,
    // SetSyncSource(nullptr) runs the graph with no clock. With neither, the graph keeps its
    // default.
    if (clock || noClock) {
        ComPtr<IMediaFilter> graphFilter;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, graphFilter.outVoid()), S_OK);
        ASSERT_EQ(graphFilter->SetSyncSource(clock), S_OK);
    }
}

void AudioGraphTest::pauseToEnd() {
    // Pausing is enough: the sink waits up to 60 s for end of stream without the graph ever
    // running.
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    ASSERT_TRUE(sink->waitForEndOfStream(60000)) << "no end of stream at the sink";
}
