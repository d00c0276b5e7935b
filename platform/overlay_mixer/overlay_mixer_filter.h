// OverlayMixerFilter: "Input0" takes the video decoder's frames and passes
// each one, copied once into the renderer's buffer, to "Output"; further
// inputs, one more made free whenever one connects, take caption pictures
// (ARGB, the Line 21 Decoder's), and the latest one is blended over every
// frame.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "dshow/base_classes.h"
#include "platform/overlay_mixer/core/caption_blend.h"

class OverlayMixerFilter;

class MixerInputPin : public CBaseInputPin {
public:
    MixerInputPin(OverlayMixerFilter* filter, int index, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    int index() const { return index_; }

private:
    OverlayMixerFilter* mixer_;
    int index_;
};

class MixerOutputPin : public CBaseOutputPin {
public:
    MixerOutputPin(OverlayMixerFilter* filter, HRESULT* phr);
    ~MixerOutputPin() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    OverlayMixerFilter* mixer_;
    CPosPassThru* position_ = nullptr;
};

class OverlayMixerFilter : public CBaseFilter {
public:
    static CUnknown* CALLBACK CreateInstance(IUnknown* outer, HRESULT* phr);

    explicit OverlayMixerFilter(IUnknown* outer);
    ~OverlayMixerFilter() override;

    // Pin 0 is "Input0", pin 1 "Output", then the caption inputs.
    int GetPinCount() override;
    CBasePin* GetPin(int index) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    MixerInputPin* primary() { return inputs_.empty() ? nullptr : inputs_[0]; }
    MixerOutputPin* output() { return output_; }

    // Called by the pins.
    void inputConnected();
    HRESULT receiveFrame(IMediaSample* sample);
    void receiveCaption(IMediaSample* sample, const CMediaType& type);
    void clearCaption();

    CCritSec filterLock;
    CCritSec receiveLock;

private:
    std::vector<MixerInputPin*> inputs_;
    MixerOutputPin* output_ = nullptr;

    // The platform's mixer presents through an overlay, and its renderer
    // never waits for a picture to finish pausing. A renderer behind this
    // mixer does: while nothing comes (a disc's still menu that the decoder
    // shows only once the graph runs) the graph would never run. A renderer
    // still waiting a moment after the pause gets the blank surface.
    void blankUntilFirstFrame();
    void deliverBlankPicture();
    void noteFrameOrStop(bool stopping);
    // Adopts the type a buffer from the renderer carries (its surface's
    // layout); under receiveLock.
    void takeRendererLayout(IMediaSample* out);

    std::thread blankThread_;
    std::mutex blankMutex_;
    std::condition_variable blankWake_;
    bool frameSeen_ = false;
    bool stopping_ = false;

    CCritSec captionLock_;
    std::vector<uint32_t> caption_;
    mixer::CaptionPicture captionPicture_;
};
