// AudioDecoderFilter: AC-3 in ("Audio In", DVD packs or an elementary
// stream), 16-bit stereo PCM out ("Audio Out"), decoded on the upstream
// streaming thread inside Receive.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "audio/filter/audio_decoder_control.h"
#include "dshow/base_classes.h"

class AudioDecoderFilter : public CTransformFilter, public IAudioDecoderControl {
public:
    // The class factory's entry: E_OUTOFMEMORY in *phr and no object when
    // the filter cannot be allocated.
    static CUnknown* CALLBACK CreateInstance(IUnknown* outer, HRESULT* phr);

    AudioDecoderFilter(IUnknown* outer, HRESULT* phr);
    ~AudioDecoderFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    CBasePin* GetPin(int index) override;

    HRESULT CheckInputType(const CMediaType* type) override;
    HRESULT CheckTransform(const CMediaType* input, const CMediaType* output) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* type) override;

    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    // Without the receive lock: an end of stream may hold it, waiting in a
    // renderer that returns only when the flush is over, or never.
    HRESULT EndFlush() override;

    // IAudioDecoderControl
    STDMETHODIMP GetTimeOffset(REFERENCE_TIME* offset) override;
    STDMETHODIMP SetTimeOffset(REFERENCE_TIME offset) override;

    bool packMode() const { return packMode_; }
    int32_t outputSampleRate() const { return outputRate_; }

    static constexpr long kOutputBufferBytes = 0xC000;

private:
    // Decodes queued frames and delivers them: while a window is open, or on
    // draining every complete frame still queued.
    HRESULT decodeQueued(bool draining, uint32_t flushes);
    // Stamps (or not) and labels one decoded frame, then delivers it.
    HRESULT deliverFrame(IMediaSample* out, int bytes, REFERENCE_TIME stamp, uint32_t flushes);
    // A streaming call's delivery downstream: refused once a flush began
    // after the call took its count of flushes.
    enum class Delivery { None, Sample, End };
    uint32_t flushCount();
    bool beginDelivery(Delivery kind, uint32_t flushes);
    void endDelivery();
    // Labels the sample with the stream's own rate when it differs from the
    // connected one and downstream takes it.
    void followStreamRate(IMediaSample* out);

    // Set by a flush outside the receive lock, taken under it.
    std::atomic<bool> resetPending_{false};
    // A flush waits for a sample under way downstream (downstream lets it go
    // once it flushes), never for an end of stream under way.
    std::mutex deliveryMutex_;
    std::condition_variable deliveryDone_;
    uint32_t flushes_ = 0;
    bool flushing_ = false;
    Delivery delivering_ = Delivery::None;
    bool packMode_ = false;
    // The player writes it from its own thread while we stream.
    std::atomic<int64_t> timeOffset_{0};
    static_assert(std::atomic<int64_t>::is_always_lock_free, "the offset must be read and written whole");
    int32_t outputRate_ = 48000;  // rate of the connected output type
    int32_t refusedRate_ = 0;     // a rate downstream would not take
};
