// CTransformFilter: one input, one output, each input sample turned into an
// output sample by Transform. Holds the filter lock and the receive lock;
// where both are needed the filter lock is taken first.
#pragma once

#include "base_filter.h"
#include "transform_pins.h"

class CTransformFilter : public CBaseFilter {
public:
    CTransformFilter(LPCTSTR objectName, IUnknown* outer, REFCLSID clsid);
    ~CTransformFilter() override;

    // Two pins, created on first use: "XForm In" and "XForm Out".
    int GetPinCount() override;
    CBasePin* GetPin(int index) override;

    // Starts streaming on the way from stopped to paused.
    STDMETHODIMP Pause() override;
    // Deactivates the input, waits for Receive to leave, deactivates the
    // output and stops streaming.
    STDMETHODIMP Stop() override;

    // What a transform decides.
    virtual HRESULT CheckInputType(const CMediaType* type) = 0;
    virtual HRESULT CheckTransform(const CMediaType* input, const CMediaType* output) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
    virtual HRESULT GetMediaType(int position, CMediaType* type) = 0;
    // S_FALSE skips the output sample.
    virtual HRESULT Transform(IMediaSample* input, IMediaSample* output);

    virtual HRESULT StartStreaming() { return S_OK; }
    virtual HRESULT StopStreaming() { return S_OK; }
    // S_FALSE sends the quality message on upstream.
    virtual HRESULT AlterQuality(Quality quality) { return S_FALSE; }
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* type) { return S_OK; }
    virtual HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pin) { return S_OK; }
    virtual HRESULT BreakConnect(PIN_DIRECTION direction) { return S_OK; }
    virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) { return S_OK; }

    // Called by the input pin under the receive lock.
    virtual HRESULT Receive(IMediaSample* sample);
    // An output buffer carrying the input sample's times and flags.
    virtual HRESULT InitializeOutputSample(IMediaSample* sample, IMediaSample** output);

    // Passed downstream on the output pin.
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    CCritSec m_csFilter;
    CCritSec m_csReceive;
    CTransformInputPin* m_pInput = nullptr;
    CTransformOutputPin* m_pOutput = nullptr;
    bool m_bEOSDelivered = false;
    bool m_bSampleSkipped = false;
    bool m_bQualityChanged = false;
};
