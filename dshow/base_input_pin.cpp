/*
 * Carries samples in on the input side: allocator exchange, gathering each sample's properties,
 * flush and state gates, and forwarding quality messages upstream. During connection the upstream
 * output pin calls GetAllocator and then NotifyAllocator, and after that it calls Receive once per
 * sample. Receive first asks CheckStreaming, which reads the flushing and run-time-error flags
 * that BeginFlush, EndFlush and Inactive set and clear under the pin lock. Receive itself takes no
 * lock. It overwrites the single m_SampleProps buffer for each sample, so derived pins should read
 * SampleProps only within that call.
 */
#include "base_input_pin.h"

#include "memory_allocator.h"

CBaseInputPin::CBaseInputPin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, phr, pinName, PINDIR_INPUT) {}

// Releases the reference taken in GetAllocator or NotifyAllocator. Unlike BreakConnect, it does
// not decommit the allocator.
CBaseInputPin::~CBaseInputPin() {
    if (m_pAllocator) {
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
}

// Only IMemInputPin is answered here; IPin and IQualityControl fall through to CBasePin.
STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

// Creates the default allocator lazily under the pin lock and keeps it, so repeated calls hand out
// the same object, each with its own reference. On failure the field is reset to null, so a later
// call tries again.
STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_pAllocator) {
        HRESULT hr = CMemAllocator::CreateInstance(&m_pAllocator);
        if (FAILED(hr)) {
            m_pAllocator = nullptr;
            *allocator = nullptr;
            return hr;
        }
    }
    *allocator = m_pAllocator;
    m_pAllocator->AddRef();
    return S_OK;
}

// Adds the new reference before releasing the old one, so passing the allocator already held
// cannot drop it to zero in between. The read-only flag is exposed to derived pins through
// IsReadOnly.
STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
    if (!allocator) return E_POINTER;
    CAutoLock lock(m_pLock);
    IMemAllocator* old = m_pAllocator;
    allocator->AddRef();
    m_pAllocator = allocator;
    if (old) old->Release();
    m_bReadOnly = readOnly;
    return S_OK;
}

// Leaves the caller's requirements unchanged; CBaseOutputPin::DecideAllocator zero-initialises
// them and turns an alignment of 0 into 1.
STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    HRESULT hr = CheckStreaming();
    // S_FALSE while flushing is returned as is, so the sample is dropped without an error.
    if (hr != S_OK) return hr;

    IMediaSample2* sample2 = nullptr;
    bool haveProps = false;
    // With IMediaSample2 a single GetProperties call fills every field. ownedType stays null on
    // this path, so nothing is freed below.
    if (SUCCEEDED(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2)))) {
        hr = sample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
        sample2->Release();
        haveProps = SUCCEEDED(hr);
    }
    AM_MEDIA_TYPE* ownedType = nullptr;
    // Starts the fallback from a zeroed structure so flags from the previous sample do not carry
    // over. GetTime returns S_OK when both times are set and a different success code when only
    // the start is set. For example, VFW_S_NO_STOP_TIME sets TIMEVALID but not STOPVALID.
    if (!haveProps) {
        // An IMediaSample without the second interface: gather the same facts.
        m_SampleProps = AM_SAMPLE2_PROPERTIES{};
        m_SampleProps.cbData = sizeof(m_SampleProps);
        m_SampleProps.dwStreamId = AM_STREAM_MEDIA;
        hr = sample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
        if (SUCCEEDED(hr)) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
            if (hr == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_STOPVALID;
        }
        if (sample->IsSyncPoint() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        if (sample->IsPreroll() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
        if (sample->IsDiscontinuity() == S_OK) m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        // GetMediaType gives S_OK only on a type change, and the copy it returns is ours to free
        // below.
        if (sample->GetMediaType(&ownedType) == S_OK && ownedType) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
            m_SampleProps.pMediaType = ownedType;
        }
        sample->GetPointer(&m_SampleProps.pbBuffer);
        m_SampleProps.lActual = sample->GetActualDataLength();
        m_SampleProps.cbBuffer = sample->GetSize();
    }

    // Resets hr so that a success code left by GetTime or GetProperties does not leak out; the
    // result is S_OK unless the new type is refused.
    hr = S_OK;
    if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && m_SampleProps.pMediaType) {
        CMediaType changed(*m_SampleProps.pMediaType);
        // Any result other than S_OK counts as a refusal.
        if (CheckMediaType(&changed) != S_OK) {
            // A type we cannot take ends the stream with an error for the graph.
            m_bRunTimeError = true;
            // Once m_bRunTimeError is set, every later Receive fails in CheckStreaming with
            // VFW_E_RUNTIME_ERROR until EndFlush or Inactive clears it.
            EndOfStream();
            m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
            hr = VFW_E_INVALIDMEDIATYPE;
        }
    }
    if (ownedType) {
        // The pointer is nulled so that SampleProps does not expose the freed type after the call.
        DeleteMediaType(ownedType);
        m_SampleProps.pMediaType = nullptr;
    }
    return hr;
}

// Stops at the first result that is not S_OK, so flushing also stops the batch. With count 3 and a
// second sample that returns S_FALSE, processed is 1 and S_FALSE is returned.
STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
    if (!samples || !processed) return E_POINTER;
    HRESULT hr = S_OK;
    *processed = 0;
    while (count-- > 0) {
        hr = Receive(samples[*processed]);
        if (hr != S_OK) break;
        ++*processed;
    }
    return hr;
}

// S_OK tells the upstream pin that Receive may block.
STDMETHODIMP CBaseInputPin::ReceiveCanBlock() { return S_OK; }

// Only raises the flag under the lock; nothing is passed downstream here.
STDMETHODIMP CBaseInputPin::BeginFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = FALSE;
    // A flush also clears a type-change error, so streaming can resume after it.
    m_bRunTimeError = false;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Notify(IBaseFilter*, Quality) { return E_NOTIMPL; }

// Prefers the sink stored by SetSink; otherwise it queries the connected pin for IQualityControl
// on every call and releases it afterwards. The result is VFW_E_NOT_FOUND when unconnected or when
// the peer lacks the interface.
HRESULT CBaseInputPin::PassNotify(Quality& quality) {
    if (m_pQSink) return m_pQSink->Notify(static_cast<IBaseFilter*>(m_pFilter), quality);
    if (!m_Connected) return VFW_E_NOT_FOUND;
    IQualityControl* upstream = nullptr;
    HRESULT hr = m_Connected->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&upstream));
    if (FAILED(hr) || !upstream) return VFW_E_NOT_FOUND;
    hr = upstream->Notify(static_cast<IBaseFilter*>(m_pFilter), quality);
    upstream->Release();
    return hr;
}

// Runs when a connection attempt fails and on disconnect. Decommit comes before Release so the
// buffers are freed even if the upstream pin still holds the allocator.
HRESULT CBaseInputPin::BreakConnect() {
    if (m_pAllocator) {
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

// Clears the run-time error and, when an allocator exists, the flushing flag before decommitting.
// Without an allocator only the error flag is cleared.
HRESULT CBaseInputPin::Inactive() {
    m_bRunTimeError = false;
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    m_bFlushing = FALSE;
    return m_pAllocator->Decommit();
}

// The order decides which code wins. An unconnected pin reports VFW_E_NOT_CONNECTED even when
// stopped, and flushing returns S_FALSE even after a run-time error.
HRESULT CBaseInputPin::CheckStreaming() {
    if (!IsConnected()) return VFW_E_NOT_CONNECTED;
    if (IsStopped()) return VFW_E_WRONG_STATE;
    if (m_bFlushing) return S_FALSE;
    if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
    return S_OK;
}
