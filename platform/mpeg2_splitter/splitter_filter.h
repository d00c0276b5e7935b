// The MPEG-2 Splitter: an input pin pulling an MPEG-2 program stream or
// video elementary stream from an IAsyncReader, a "Video" pin with the MPEG-2
// video and an "Audio" pin with one audio stream, chosen through
// IAMStreamSelect: AC-3 when the file holds any, else MPEG audio, else LPCM,
// each in the media type the platform's splitter gives it, so that the
// graph finds the decoder for it.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <vector>

#include "dshow/base_classes.h"
#include "dshow/core/delivery_queue.h"
#include "platform/mpeg2_splitter/core/program_stream.h"

class Mpeg2SplitterFilter;

class SplitterInputPin : public CBasePin {
public:
    SplitterInputPin(Mpeg2SplitterFilter* filter, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

private:
    Mpeg2SplitterFilter* splitter_;
    IAsyncReader* reader_ = nullptr;
};

enum class StreamKind { Video, Audio };

// One output pin, its own read position and two threads: each pin walks the
// file for its packets, so no pin waits on another's receiver. The streaming
// thread reads, parses and fills samples into a short queue; the delivery
// thread passes them downstream, so the walk overlaps the decoding.
class SplitterOutputPin : public CBaseOutputPin, public IMediaSeeking {
public:
    SplitterOutputPin(Mpeg2SplitterFilter* filter, StreamKind kind, HRESULT* phr);
    ~SplitterOutputPin() override;
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // IMediaSeeking
    STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* format) override;
    STDMETHODIMP QueryPreferredFormat(GUID* format) override;
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

    StreamKind kind() const { return kind_; }

private:
    static DWORD WINAPI streamEntry(void* self);
    static DWORD WINAPI deliveryEntry(void* self);
    void stream();   // the streaming thread
    void deliver();  // the delivery thread
    void startThread();
    void haltThread();  // the threads stop delivering; stopThread waits for them
    void stopThread();
    // The streaming thread's samples: taken from the allocator, filled with
    // payloads, put in the queue; and its walker.
    class QueuedBuffers;

    Mpeg2SplitterFilter* splitter_;
    StreamKind kind_;
    CCritSec threadLock_;  // start and stop of the threads, seeks
    HANDLE thread_ = nullptr;
    HANDLE deliveryThread_ = nullptr;
    std::atomic<bool> stopping_{false};
    // Each sample with the audio stream it holds: after a switch the
    // delivery thread drops what was filled from the stream switched from.
    struct Filled {
        IMediaSample* sample;
        uint8_t audioStream;
    };
    dshowcore::DeliveryQueue<Filled> queue_;
    REFERENCE_TIME start_ = 0;
    REFERENCE_TIME stop_ = 0;
    double rate_ = 1.0;
    // The segment the threads play, fixed at their start.
    REFERENCE_TIME segmentStart_ = 0;
    REFERENCE_TIME segmentStop_ = 0;
    double segmentRate_ = 1.0;
};

class Mpeg2SplitterFilter : public CBaseFilter, public IAMStreamSelect {
public:
    static CUnknown* WINAPI CreateInstance(IUnknown* outer, HRESULT* phr);
    ~Mpeg2SplitterFilter() override;
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override;
    CBasePin* GetPin(int index) override;

    // IAMStreamSelect: the audio streams of the pin's kind found near the
    // start of the file.
    STDMETHODIMP Count(DWORD* streams) override;
    STDMETHODIMP Info(long index, AM_MEDIA_TYPE** type, DWORD* flags, LCID* lcid, DWORD* group, WCHAR** name,
                      IUnknown** object, IUnknown** unknown) override;
    STDMETHODIMP Enable(long index, DWORD flags) override;

    // From the input pin: reads what the file holds and makes the output pins.
    HRESULT openReader(IAsyncReader* reader);
    void closeReader();

    // What the output pins read.
    IAsyncReader* reader() const { return reader_; }
    LONGLONG fileLength() const { return fileLength_; }
    splitter::Container container() const { return container_; }
    const splitter::SequenceInfo& sequence() const { return sequence_; }
    const std::vector<uint8_t>& sequenceHeader() const { return sequenceHeader_; }
    int64_t originPts() const { return inventory_.firstPts; }
    REFERENCE_TIME duration() const { return duration_; }
    // An elementary stream's first GOP time code, in pictures.
    int64_t firstGopPictures() const { return firstGopPictures_; }
    uint8_t selectedAudio() const { return selected_.load(); }
    splitter::AudioKind audioKind() const { return audioKind_; }
    // The audio format's header: an MPEG audio frame header (4 bytes) or
    // LPCM's own (3 bytes), from the first packet of the first stream.
    const std::vector<uint8_t>& audioHeader() const { return audioHeader_; }
    size_t readAt(uint64_t offset, uint8_t* buffer, size_t length);

    CCritSec filterLock;

private:
    Mpeg2SplitterFilter(IUnknown* outer, HRESULT* phr);

    SplitterInputPin* input_ = nullptr;
    std::vector<SplitterOutputPin*> outputs_;
    IAsyncReader* reader_ = nullptr;
    LONGLONG fileLength_ = 0;
    splitter::Container container_ = splitter::Container::Unknown;
    splitter::StreamInventory inventory_;
    splitter::SequenceInfo sequence_;
    std::vector<uint8_t> sequenceHeader_;
    REFERENCE_TIME duration_ = 0;
    int64_t firstGopPictures_ = 0;
    splitter::AudioKind audioKind_ = splitter::AudioKind::None;
    std::vector<uint8_t> audioStreams_;  // of audioKind_
    std::vector<uint8_t> audioHeader_;
    std::atomic<uint8_t> selected_{0};
};
