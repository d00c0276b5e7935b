// VideoDecoderFilter: the DirectShow transform filter that feeds MPEG-2
// video to the process-wide engine and delivers the decoded pictures as
// YUY2 or RGB frames on "Video Out".
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "dshow/base_classes.h"
#include "video/engine/video_decoder.h"
#include "video/filter/core/receive_road.h"
#include "video/filter/frame_store_lock.h"
#include "video/filter/video_decoder_control.h"
#include "video/filter/subpicture_pin.h"
#include "video/filter/video_pins.h"

class VideoDecoderFilter : public CTransformFilter, public IVideoDecoderControl, private vfilter::RoadOutput {
public:
    static CUnknown* CALLBACK CreateInstance(IUnknown* outer, HRESULT* phr);

    explicit VideoDecoderFilter(IUnknown* outer);
    ~VideoDecoderFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 4; }
    CBasePin* GetPin(int index) override;

    HRESULT CheckInputType(const CMediaType* type) override;
    HRESULT CheckTransform(const CMediaType* input, const CMediaType* output) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT AlterQuality(Quality) override { return S_OK; }

    HRESULT Receive(IMediaSample* sample) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // Media-type changes between this filter and its neighbours.
    HRESULT setInputMediaType(const CMediaType* type);
    bool handleInputFormat(const AM_MEDIA_TYPE& type);
    // Delivers a sample carrying the current output type; on a thread that may
    // wait on downstream (the streaming road's), under the receive lock.
    void sendMediaTypeChange();
    // The setters' way to it: never waits. The type goes out ahead of the
    // next frame the road delivers, since a paused graph holds the streaming
    // thread (and the receive lock) in its delivery for as long as it stays
    // paused, and a paused renderer would hold the caller in its own.
    void requestMediaTypeChange();
    void applyOutputTypeChange(IMediaSample* sample);

    // Called by the still timer on the thread that started streaming: hands
    // the tick to the still worker and returns at once.
    void stillTimerFired();

    // End of stream on "Subpicture In", under the receive lock.
    // The subpicture changed: a still shows it at the still timer's next tick.
    void subpictureChanged() { road.noteSubpictureChange(); }
    HRESULT subpictureEndOfStream();

    // IVideoDecoderControl
    STDMETHODIMP getBrightness(signed char* brightness) override;
    STDMETHODIMP setBrightness(BYTE brightness) override;
    STDMETHODIMP getDeinterlaceMode(LONG* mode) override;
    STDMETHODIMP setDeinterlaceMode(LONG mode) override;
    STDMETHODIMP getFilmDetection(LONG* value) override;
    STDMETHODIMP setFilmDetection(LONG value) override;
    STDMETHODIMP getAspectOverride(LONG* enabled, LONG* aspectX, LONG* aspectY) override;
    STDMETHODIMP setAspectOverride(LONG enabled, LONG aspectX, LONG aspectY) override;
    STDMETHODIMP getSourceRect(RECT* rect) override;
    STDMETHODIMP setSourceRect(const RECT* rect) override;
    STDMETHODIMP getTargetRect(RECT* rect) override;
    STDMETHODIMP setTargetRect(const RECT* rect) override;
    STDMETHODIMP getCurrentFrame(BYTE** planes, LONG* width, LONG* height, LONG* aspectX, LONG* aspectY) override;
    STDMETHODIMP setFrameCallback(FrameCallback callback) override;
    STDMETHODIMP enableClosedCaptions(BOOL enable) override;
    STDMETHODIMP getContrast(BYTE* contrast) override;
    STDMETHODIMP setContrast(BYTE contrast) override;
    STDMETHODIMP getFlip(BYTE* flip) override;
    STDMETHODIMP setFlip(BYTE flip) override;
    STDMETHODIMP getStrideAdjust(LONG* bytes) override;
    STDMETHODIMP setStrideAdjust(LONG bytes) override;
    STDMETHODIMP arePinsConnected(BYTE* connected) override;

    bool packMode = false;

private:
    int resetDecoderState();
    void destroyPins();

    // The streaming road: its portable steps are the road's, the delivery of
    // each frame it hands over is the filter's.
    void computeFrameDuration() { road.computeFrameDuration(); }
    bool takeBuffer() override;
    void deliver(const vfilter::RoadFrame& frame) override;
    uint32_t tickCount() override { return GetTickCount(); }
    // A delivery buffer with the downstream type change taken up; null when
    // none could be had.
    IMediaSample* deliveryBuffer(BYTE** data);
    void startStillTimer();
    void stopStillTimer();
    // The tick's work, on the still worker: a delivery may wait in the
    // renderer until its picture is due, which must not hold the thread
    // that started streaming (the player's window thread).
    void onStillTimer();
    void stillWorkerLoop();
    void endStillWorker();
    // The subpicture drawn onto a converted frame, before the logo.
    void compositeSubpicture(BYTE* frame, size_t size, REFERENCE_TIME frameStart);
    HRESULT endOutputWhenInputsHaveEnded();
    void rearmEndOfStream();

    SubpictureInputPin* subpicturePin = nullptr;
    ClosedCaptionOutputPin* closedCaptionPin = nullptr;
    UINT_PTR stillTimerId = 0;
    DWORD stillTimerThread = 0;
    std::thread stillWorker;
    std::mutex stillWorkMutex;
    std::condition_variable stillWorkWake;
    bool stillTickDue = false;
    bool stillWorkerQuits = false;
    vfilter::ReceiveRoad road;
    // Held while the road decodes; getCurrentFrame copies under it.
    FrameStoreLock frameStores;
    // The buffer taken for the frame the road is about to hand over.
    IMediaSample* frameSample = nullptr;
    BYTE* frameData = nullptr;
    std::atomic<bool> mediaTypeChangePending{false};
    bool videoInputEnded = false;
    bool subpictureInputEnded = false;
    bool outputEnded = false;
};
