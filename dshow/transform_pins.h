// The input and output pins of a CTransformFilter. Both hand their
// connection and streaming decisions to the filter.
#pragma once

#include "base_input_pin.h"
#include "base_output_pin.h"
#include "seeking_pass_through.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
public:
    CTransformInputPin(LPCTSTR objectName, CTransformFilter* filter, HRESULT* phr, LPCWSTR pinName);

    // Answers "In", whatever the pin's name.
    STDMETHODIMP QueryId(LPWSTR* id) override;

    HRESULT CheckConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    // The filter's CheckInputType, and CheckTransform against a connected output.
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    // Refuses samples while the output is not connected.
    HRESULT CheckStreaming() override;

    // Under the receive lock: the base checks, then the filter's Receive.
    STDMETHODIMP Receive(IMediaSample* sample) override;
    // Under the receive lock, when streaming: the filter's EndOfStream.
    STDMETHODIMP EndOfStream() override;
    // Under the filter lock, with both pins connected.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

protected:
    CTransformFilter* m_pTransformFilter;
};

class CTransformOutputPin : public CBaseOutputPin {
public:
    CTransformOutputPin(LPCTSTR objectName, CTransformFilter* filter, HRESULT* phr, LPCWSTR pinName);
    ~CTransformOutputPin() override;

    // IMediaSeeking is passed upstream through the filter's input pin.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // Answers "Out", whatever the pin's name.
    STDMETHODIMP QueryId(LPWSTR* id) override;
    // The filter's AlterQuality; S_FALSE from it sends the message upstream.
    STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;

    HRESULT CheckConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    // The filter's GetMediaType once the input is connected.
    HRESULT GetMediaType(int position, CMediaType* type) override;
    // E_INVALIDARG before the input is connected, else the filter's CheckTransform.
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;

protected:
    CTransformFilter* m_pTransformFilter;
    CPosPassThru* m_pPosition = nullptr;
};
