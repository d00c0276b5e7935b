// Shared pieces of the audio filter's Windows tests: the filter library,
// the in-process reference decode, AC-3 input types and a graph of push
// source, our filter and a capturing sink.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/filter/audio_decoder_control.h"
#include "audio/filter/audio_decoder_identity.h"
#include "harness/capture_sink.h"
#include "harness/manual_clock.h"
#include "harness/push_source.h"
#include "test_support.h"

// QuintaroAudio.ax beside the test program.
std::wstring audioFilterPath();

struct AudioFilterLibrary {
    HMODULE module = nullptr;
    HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;

    bool load();
    ~AudioFilterLibrary();
    HRESULT create(IUnknown* outer, REFIID riid, void** object);
};

// The stream decoded as the host tool ac3decode does (windows of 8192
// bytes, dropping what each call says), with the window start of every
// call that produced PCM.
struct ReferenceDecode {
    std::vector<uint8_t> pcm;
    std::vector<uint32_t> windowStart;  // one per frame with PCM
    std::vector<int> frameBytes;        // PCM bytes of that frame
};
ReferenceDecode referenceDecode(const std::vector<uint8_t>& stream);

// An AC-3 input type: MEDIATYPE_Audio or DVD packs; with a WAVEFORMATEX
// announcing rate, or no format when rate is 0.
CMediaType ac3InputType(bool packs, int rate);

// Concatenated bytes of captured samples.
std::vector<uint8_t> capturedPcm(const std::vector<CapturedSample>& samples);

// Source, our filter (from the library) and a capturing sink in Wine's
// Filter Graph Manager.
class AudioGraphTest : public ComTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void build(const CMediaType& type, std::vector<SourceSample> samples, IReferenceClock* clock = nullptr,
               bool noClock = false);
    // Pauses (the source streams at once) and waits for end of stream.
    void pauseToEnd();

    AudioFilterLibrary library;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<IBaseFilter> filter;
    ComPtr<IAudioDecoderControl> decoderControl;
    ComPtr<PushSource> source;
    ComPtr<CaptureSink> sink;
};
