// CPosPassThru: IMediaSeeking of a filter that does not seek itself, passed
// to the output pin connected upstream of one of its input pins.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "unknown.h"

class CPosPassThru : public CUnknown, public IMediaSeeking {
public:
    // outer is the object that exposes the seeking interface (an output pin or a
    // renderer); inputPin is the pin whose upstream peer does the seeking.
    CPosPassThru(LPCTSTR objectName, IUnknown* outer, HRESULT* phr, IPin* inputPin);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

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
    // The upstream pin's seeking interface, with a reference; E_NOTIMPL when
    // the input pin is not connected or its peer cannot seek.
    HRESULT upstreamSeeking(IMediaSeeking** seeking);

    IPin* inputPin_;  // not counted: the pin belongs to the same filter
};
