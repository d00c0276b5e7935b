/*
 * Implements IMediaSeeking for a filter that does not seek by forwarding each call, with the same
 * arguments, to the output pin connected to a given input pin. Every call looks the peer up afresh
 * through ConnectedTo and QueryInterface, and holds its seeking interface only for that call. It
 * returns E_NOTIMPL when there is no connection or the peer cannot seek. As a CUnknown, its
 * IUnknown methods go to the outer object given at construction.
 */
#include "seeking_pass_through.h"

// A null input pin reports E_POINTER through phr but the object is still built; the caller has to
// check phr and discard it.
CPosPassThru::CPosPassThru(LPCTSTR objectName, IUnknown* outer, HRESULT* phr, IPin* inputPin)
    : CUnknown(objectName, outer), inputPin_(inputPin) {
    if (!inputPin && phr) *phr = E_POINTER;
}

// Only IMediaSeeking is added here; IUnknown and every other IID go to CUnknown. GetInterface
// takes its reference through DECLARE_IUNKNOWN, so it lands on the owner.
STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// *seeking is set to null first, so the caller sees null on every failure. The peer reference from
// ConnectedTo is released at once; only the seeking reference goes back to the caller, who must
// release it. A QueryInterface that succeeds yet leaves null is treated as no support.
HRESULT CPosPassThru::upstreamSeeking(IMediaSeeking** seeking) {
    *seeking = nullptr;
    if (!inputPin_) return E_NOTIMPL;
    IPin* peer = nullptr;
    if (FAILED(inputPin_->ConnectedTo(&peer)) || !peer) return E_NOTIMPL;
    HRESULT hr = peer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking));
    peer->Release();
    if (FAILED(hr) || !*seeking) {
        *seeking = nullptr;
        return E_NOTIMPL;
    }
    return S_OK;
}

// Every method is the upstream pin's, called with the same arguments.
#define PASS_UPSTREAM(call)                  \
    IMediaSeeking* upstream = nullptr;       \
    HRESULT hr = upstreamSeeking(&upstream); \
    if (FAILED(hr)) return hr;               \
    hr = upstream->call;                     \
    upstream->Release();                     \
    return hr

// When nobody upstream can seek, upstreamSeeking's E_NOTIMPL comes back unchanged. Otherwise the
// result is the upstream pin's own, with its out-parameters written straight into the caller's
// variables.
STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* capabilities) { PASS_UPSTREAM(GetCapabilities(capabilities)); }
STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* capabilities) { PASS_UPSTREAM(CheckCapabilities(capabilities)); }
STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* format) { PASS_UPSTREAM(IsFormatSupported(format)); }
STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* format) { PASS_UPSTREAM(QueryPreferredFormat(format)); }
STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* format) { PASS_UPSTREAM(GetTimeFormat(format)); }
STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* format) { PASS_UPSTREAM(IsUsingTimeFormat(format)); }
STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* format) { PASS_UPSTREAM(SetTimeFormat(format)); }
STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* duration) { PASS_UPSTREAM(GetDuration(duration)); }
STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* stop) { PASS_UPSTREAM(GetStopPosition(stop)); }
STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* current) { PASS_UPSTREAM(GetCurrentPosition(current)); }
STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                             const GUID* sourceFormat) {
    PASS_UPSTREAM(ConvertTimeFormat(target, targetFormat, source, sourceFormat));
}
// Positions and flags pass through untouched, so any position the upstream pin writes back reaches
// the caller directly.
STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    PASS_UPSTREAM(SetPositions(current, currentFlags, stop, stopFlags));
}
STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* current, LONGLONG* stop) {
    PASS_UPSTREAM(GetPositions(current, stop));
}
STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    PASS_UPSTREAM(GetAvailable(earliest, latest));
}
STDMETHODIMP CPosPassThru::SetRate(double rate) { PASS_UPSTREAM(SetRate(rate)); }
STDMETHODIMP CPosPassThru::GetRate(double* rate) { PASS_UPSTREAM(GetRate(rate)); }
STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* preroll) { PASS_UPSTREAM(GetPreroll(preroll)); }

#undef PASS_UPSTREAM
