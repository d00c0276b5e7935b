// A push source for filter tests: one output pin that delivers a prepared
// list of samples from its own streaming thread while the filter is active,
// then end of stream. Flushes, new segments and end of stream can be
// scheduled before any sample; seeking restarts delivery at a time.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "dshow/base_filter.h"
#include "dshow/base_output_pin.h"
#include "source_samples.h"

class PushSource;

class PushSourcePin : public CBaseOutputPin, public IMediaSeeking {
public:
    PushSourcePin(PushSource* filter, HRESULT* phr);
    ~PushSourcePin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // IMediaSeeking, in TIME_FORMAT_MEDIA_TIME only.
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

private:
    PushSource* source_;
};

class PushSource : public CBaseFilter {
public:
    enum class Command { Flush, NewSegment, EndOfStream };
    struct ScheduledCommand {
        size_t beforeSample;  // index into the sample list
        Command command;
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = MAXLONGLONG;
        double rate = 1.0;
    };

    // Comes with one reference. The media type is the only one the pin offers.
    static PushSource* create(const CMediaType& type, std::vector<SourceSample> samples);

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override;

    // Set up before streaming starts.
    void setBufferCount(long count) { bufferCount_ = count; }
    void schedule(const ScheduledCommand& command);
    // Whether the end of the list is followed by end of stream (default yes).
    void setEndOfStreamAtEnd(bool send) { endOfStreamAtEnd_ = send; }
    // Called on the streaming thread with each sample's index just before it
    // is delivered (e.g. to move a test clock along with the stream).
    void setBeforeDeliver(std::function<void(size_t)> hook) { beforeDeliver_ = std::move(hook); }

    // At most this many samples are delivered per streaming run (from the
    // start or from the last seek); the thread waits at the limit until the
    // limit is raised or streaming stops. -1 means no limit.
    void setDeliveryLimit(long limit);

    // Seeking: delivery restarts at the first timed sample at or after the
    // time, with times relative to it, after a flush and a new segment.
    HRESULT seekTo(REFERENCE_TIME position);

    // What happened on the streaming thread.
    size_t deliveredCount();  // samples handed to Deliver
    std::vector<HRESULT> deliverResults();
    bool waitUntilFinished(DWORD timeoutMs);  // thread reached the end of its run
    bool waitForDelivered(size_t count, DWORD timeoutMs);

    const std::vector<SourceSample>& samples() const { return samples_; }
    REFERENCE_TIME duration() const;
    REFERENCE_TIME position() const { return position_; }
    const CMediaType& mediaType() const { return type_; }
    long bufferCount() const { return bufferCount_; }
    size_t largestSample() const;

    // Called by the pin.
    HRESULT startThread();
    void stopThread();

private:
    PushSource(const CMediaType& type, std::vector<SourceSample> samples, HRESULT* phr);
    ~PushSource() override;
    void run();
    size_t firstSampleAt(REFERENCE_TIME position) const;
    bool deliverOne(const SourceSample& sample, bool discontinuity);

    CCritSec lock_;
    PushSourcePin* pin_ = nullptr;
    CMediaType type_;
    std::vector<SourceSample> samples_;
    std::vector<ScheduledCommand> commands_;
    long bufferCount_ = 4;
    bool endOfStreamAtEnd_ = true;
    std::function<void(size_t)> beforeDeliver_;
    REFERENCE_TIME position_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    bool stopRequested_ = false;
    bool finished_ = true;
    long limit_ = -1;
    long deliveredThisRun_ = 0;
    size_t delivered_ = 0;
    std::vector<HRESULT> results_;
};
