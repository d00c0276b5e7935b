// A capturing sink for filter tests: one input pin that records every sample
// (bytes, times, flags, attached media type) and every end of stream, flush
// and new segment, in order. It can accept one media type only, refuse
// samples, keep their buffers, or block the streaming thread in Receive.
// It stands in for a renderer: it completes the graph at end of stream and
// passes seeking upstream.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "dshow/base_filter.h"
#include "dshow/base_input_pin.h"
#include "dshow/seeking_pass_through.h"

struct CapturedSample {
    std::vector<uint8_t> bytes;
    bool hasStart = false;
    bool hasStop = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool syncPoint = false;
    bool discontinuity = false;
    bool preroll = false;
    std::optional<CMediaType> mediaType;  // attached to the sample
};

struct CaptureEvent {
    enum class Kind { Sample, EndOfStream, BeginFlush, EndFlush, NewSegment, Reconnect };
    Kind kind;
    size_t sample = 0;  // index into samples() for Kind::Sample
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    double rate = 0;
};

class CaptureSink;

class CaptureInputPin : public CBaseInputPin {
public:
    CaptureInputPin(CaptureSink* filter, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* type) override;
    // A pin already connected to the same peer takes a new type here.
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

private:
    CaptureSink* sink_;
};

class CaptureSink : public CBaseFilter, public IAMFilterMiscFlags {
public:
    // Comes with one reference.
    static CaptureSink* create();

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP Stop() override;

    // Only this major type (and subtype, unless GUID_NULL) is accepted.
    void acceptOnly(const GUID& majorType, const GUID& subtype = GUID_NULL);
    // Allocator negotiation: the requirements the pin reports, and whether it
    // offers an allocator of its own (set before connecting).
    void setAllocatorRequirements(const ALLOCATOR_PROPERTIES& wanted);
    void offerAllocator(bool offer);
    bool allocatorOffered();
    bool allocatorRequirements(ALLOCATOR_PROPERTIES& wanted);
    // Properties of the allocator the upstream pin chose, once connected.
    bool connectedAllocator(ALLOCATOR_PROPERTIES& properties);
    // From now on Receive returns this result without recording (S_OK again to
    // stop refusing).
    void refuseWith(HRESULT result);
    // Keep a reference to every received sample until released, so that the
    // upstream allocator runs out of buffers.
    void holdBuffers(bool hold);
    void releaseHeldBuffers();
    // Block the streaming thread in Receive until unblocked, flushed or stopped.
    void blockReceive(bool block);
    // Hold the streaming thread in EndOfStream until the flush after it has
    // ended (EndFlush) or the sink stops, as a renderer that plays out its
    // buffer in its end of stream may.
    void holdEndOfStream(bool hold);
    // Record samples without their bytes (a null renderer for benchmarks);
    // set before the graph runs.
    void keepBytes(bool keep) { keepBytes_ = keep; }

    std::vector<CapturedSample> samples();
    std::vector<CaptureEvent> events();
    size_t sampleCount();
    size_t timedSampleCount();  // those with a start time
    size_t refusedCount();
    size_t endOfStreamCount();
    size_t heldBufferCount();
    bool waitForSamples(size_t count, DWORD timeoutMs);
    bool waitForEndOfStream(DWORD timeoutMs);
    bool waitForBlockedReceive(DWORD timeoutMs);
    void clear();

    CaptureInputPin* pin() { return pin_; }

    // Called by the pin.
    bool typeAccepted(const CMediaType& type);
    HRESULT record(IMediaSample* sample);
    void recordEvent(CaptureEvent event);
    void endOfStream();
    void waitForEndFlushAfterEndOfStream();
    void endFlushed();
    void wakeBlocked();
    void setActive(bool active);
    // Stopping: refuse further samples, wake a blocked Receive, give back held
    // buffers.
    void releaseAll();

private:
    CaptureSink(HRESULT* phr);
    ~CaptureSink() override;

    CCritSec lock_;
    CaptureInputPin* pin_ = nullptr;
    CPosPassThru* seeking_ = nullptr;

    std::mutex mutex_;
    std::condition_variable changed_;
    GUID acceptMajor_ = GUID_NULL;
    GUID acceptSub_ = GUID_NULL;
    HRESULT refuse_ = S_OK;
    bool hold_ = false;
    bool block_ = false;
    bool blocked_ = false;
    bool holdEos_ = false;
    size_t endFlushes_ = 0;
    bool eosPending_ = false;  // end of stream seen while paused
    bool active_ = false;
    bool offerAllocator_ = true;
    bool keepBytes_ = true;
    bool haveRequirements_ = false;
    ALLOCATOR_PROPERTIES requirements_{};
    std::vector<IMediaSample*> held_;
    std::vector<CapturedSample> samples_;
    std::vector<CaptureEvent> events_;
    size_t refused_ = 0;
    size_t eos_ = 0;
};
