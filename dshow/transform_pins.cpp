/*
 * Two pins that leave their decisions to the owning CTransformFilter. Connection checks, media
 * types, buffer sizes and quality answers come from the filter's virtual methods. Samples and
 * stream events go to its Receive, EndOfStream, BeginFlush, EndFlush and NewSegment. The input pin
 * takes the receive lock for samples and end of stream, and the filter lock for flushes. The
 * output pin connects only after the input, since its types are checked against the input's
 * current type, and it creates a seeking pass-through on first request.
 */
#include "transform_pins.h"

#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>

#include "transform_filter.h"

namespace {

// Copies the text with its terminator into CoTaskMemAlloc memory, which the QueryId caller frees
// with CoTaskMemFree; for "In" that is 6 bytes.
HRESULT answerId(LPCWSTR text, LPWSTR* id) {
    if (!id) return E_POINTER;
    size_t bytes = (std::wcslen(text) + 1) * sizeof(WCHAR);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*id) return E_OUTOFMEMORY;
    std::memcpy(*id, text, bytes);
    return S_OK;
}

}  // namespace

CTransformInputPin::CTransformInputPin(LPCTSTR objectName, CTransformFilter* filter, HRESULT* phr, LPCWSTR pinName)
    : CBaseInputPin(objectName, filter, &filter->m_csFilter, phr, pinName), m_pTransformFilter(filter) {}

STDMETHODIMP CTransformInputPin::QueryId(LPWSTR* id) { return answerId(L"In", id); }

HRESULT CTransformInputPin::CheckConnect(IPin* pin) {
    // The filter's check runs first, and its failure is returned without running the base check.
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CheckConnect(pin);
}

HRESULT CTransformInputPin::BreakConnect() {
    // The filter is told first and its result is ignored; only the base's result is returned.
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, receivePin);
    if (FAILED(hr)) return hr;
    return CBaseInputPin::CompleteConnect(receivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* type) {
    // Only an exact S_OK from CheckInputType goes on; S_FALSE or a failure is returned as it is.
    // Once the output is connected, the type must also transform to the output's current type.
    HRESULT hr = m_pTransformFilter->CheckInputType(type);
    if (hr != S_OK) return hr;
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
    if (output && output->IsConnected()) return m_pTransformFilter->CheckTransform(type, &output->CurrentMediaType());
    return S_OK;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* type) {
    // The base records the type first, and the filter hears of it only if that succeeded.
    HRESULT hr = CBaseInputPin::SetMediaType(type);
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_INPUT, type);
}

HRESULT CTransformInputPin::CheckStreaming() {
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
    // Without a connected output the sample is refused before the base checks run.
    if (!output || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
    return CBaseInputPin::CheckStreaming();
}

// Stop takes m_csReceive after deactivating the input, so it waits for a sample still inside this
// call. The filter sees the sample only when the base check returns exactly S_OK.
STDMETHODIMP CTransformInputPin::Receive(IMediaSample* sample) {
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr == S_OK) hr = m_pTransformFilter->Receive(sample);
    return hr;
}

STDMETHODIMP CTransformInputPin::EndOfStream() {
    // The receive lock orders end of stream after any sample still being received.
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CheckStreaming();
    if (hr == S_OK) hr = m_pTransformFilter->EndOfStream();
    return hr;
}

STDMETHODIMP CTransformInputPin::BeginFlush() {
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
    if (!IsConnected() || !output || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
    // The pin's own flush state is set before the flush goes downstream.
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush() {
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
    if (!IsConnected() || !output || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
    // This runs in the opposite order to BeginFlush: downstream first, then the pin's own state.
    HRESULT hr = m_pTransformFilter->EndFlush();
    if (FAILED(hr)) return hr;
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    // The base records the segment and its result is not used; the downstream result is returned.
    CBasePin::NewSegment(start, stop, rate);
    return m_pTransformFilter->NewSegment(start, stop, rate);
}

CTransformOutputPin::CTransformOutputPin(LPCTSTR objectName, CTransformFilter* filter, HRESULT* phr, LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, &filter->m_csFilter, phr, pinName), m_pTransformFilter(filter) {}

// The pin owns the pass-through and deletes it with itself.
CTransformOutputPin::~CTransformOutputPin() { delete m_pPosition; }

STDMETHODIMP CTransformOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaSeeking) {
        // Not the filter lock: a renderer asks for this on its end of stream,
        // from a streaming thread that holds the receive lock, while Stop
        // holds the filter lock and waits for the receive lock.
        static std::mutex creating;
        // The function-local mutex is shared by every output pin in the module, so creation is
        // serialised across pins as well.
        std::lock_guard<std::mutex> lock(creating);
        if (!m_pPosition) {
            HRESULT hr = S_OK;
            // The pass-through takes the pin's owner as its outer unknown, so its references count
            // on the pin. It reaches upstream through the filter's input pin. A null input makes
            // its constructor report E_POINTER, and the object is dropped so that a later query
            // tries again.
            m_pPosition = new (std::nothrow) CPosPassThru(NAME("Seeking pass-through"), GetOwner(), &hr,
                                                          static_cast<IPin*>(m_pTransformFilter->m_pInput));
            if (!m_pPosition) return E_OUTOFMEMORY;
            if (FAILED(hr)) {
                delete m_pPosition;
                m_pPosition = nullptr;
                return hr;
            }
        }
        return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CTransformOutputPin::QueryId(LPWSTR* id) { return answerId(L"Out", id); }

STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter*, Quality quality) {
    // Any answer from AlterQuality other than S_FALSE is final. S_FALSE passes the message on
    // through the input pin, or gives VFW_E_NOT_FOUND when there is none.
    HRESULT hr = m_pTransformFilter->AlterQuality(quality);
    if (hr != S_FALSE) return hr;
    if (!m_pTransformFilter->m_pInput) return VFW_E_NOT_FOUND;
    return m_pTransformFilter->m_pInput->PassNotify(quality);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pin) {
    // An output connection is refused with E_UNEXPECTED until the input is connected; after that
    // the base check runs before the filter's.
    CTransformInputPin* input = m_pTransformFilter->m_pInput;
    if (!input || !input->IsConnected()) return E_UNEXPECTED;
    HRESULT hr = CBaseOutputPin::CheckConnect(pin);
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pin);
}

HRESULT CTransformOutputPin::BreakConnect() {
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, receivePin);
    if (FAILED(hr)) return hr;
    return CBaseOutputPin::CompleteConnect(receivePin);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    return m_pTransformFilter->DecideBufferSize(allocator, request);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* type) {
    CTransformInputPin* input = m_pTransformFilter->m_pInput;
    if (input && input->IsConnected()) return m_pTransformFilter->GetMediaType(position, type);
    // Before the input is connected no types are offered at all.
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* type) {
    CTransformInputPin* input = m_pTransformFilter->m_pInput;
    if (!input || !input->IsConnected()) return E_INVALIDARG;
    return m_pTransformFilter->CheckTransform(&input->CurrentMediaType(), type);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* type) {
    HRESULT hr = CBaseOutputPin::SetMediaType(type);
    if (FAILED(hr)) return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, type);
}
