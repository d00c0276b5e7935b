/*
 * Runs connection negotiation and IPin bookkeeping for every pin. Connect passes through
 * AgreeMediaType and TryMediaTypes to AttemptConnection. AttemptConnection calls the virtual
 * CheckConnect, CheckMediaType and SetMediaType, then the peer's ReceiveConnection, then
 * CompleteConnect, and calls BreakConnect after any failed step. ReceiveConnection is the
 * receiving side of the same steps. m_Connected holds a counted reference while connected and is
 * set before SetMediaType. Reference counting is forwarded to the owning filter.
 */
#include "base_pin.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "enumerators.h"

namespace {

// Treats a null name as empty and returns null when allocation fails; the constructor reports that
// case through phr.
WCHAR* copyName(LPCWSTR text) {
    if (!text) text = L"";
    size_t length = std::wcslen(text) + 1;
    auto* copy = new (std::nothrow) WCHAR[length];
    if (copy) std::wmemcpy(copy, text, length);
    return copy;
}

// Refusals of a type all read the same to the pin that proposed it.
HRESULT asTypeRefusal(HRESULT hr) {
    // CheckMediaType results other than S_OK, such as S_FALSE, are refusals too, because callers
    // accept only S_OK. Other errors, such as E_OUTOFMEMORY, pass through unchanged.
    if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) return VFW_E_TYPE_NOT_ACCEPTED;
    return hr;
}

}  // namespace

CBasePin::CBasePin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName,
                   PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr), m_dir(direction), m_pLock(lock), m_pFilter(filter) {
    m_pName = copyName(pinName);
    // phr is written only on failure, so a caller's earlier error is kept.
    if (!m_pName && phr) *phr = E_OUTOFMEMORY;
}

CBasePin::~CBasePin() { delete[] m_pName; }

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IPin) return GetInterface(static_cast<IPin*>(this), ppv);
    if (riid == IID_IQualityControl) return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// The pin has no count of its own, so a reference to a pin keeps the whole filter alive.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

// The checks run under the pin lock. A fully specified type gets one attempt, while a partial or
// null type goes through enumeration.
STDMETHODIMP CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
    if (!receivePin) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    if (type) {
        CMediaType proposed(*type);
        return AgreeMediaType(receivePin, &proposed);
    }
    return AgreeMediaType(receivePin, nullptr);
}

// With m_bTryMyTypesFirst false, pass 0 uses the receiving pin's list and pass 1 ours. A pass
// whose enumerator cannot be created is skipped. Generic refusals do not replace the result, so it
// stays VFW_E_NO_ACCEPTABLE_TYPES unless a more specific error occurs.
HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* type) {
    if (type && !type->IsPartiallySpecified()) return AttemptConnection(receivePin, type);
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int pass = 0; pass < 2; ++pass) {
        IEnumMediaTypes* types = nullptr;
        bool theirs = pass == (m_bTryMyTypesFirst ? 1 : 0);
        HRESULT hr = theirs ? receivePin->EnumMediaTypes(&types) : EnumMediaTypes(&types);
        if (FAILED(hr) || !types) continue;
        hr = TryMediaTypes(receivePin, type, types);
        types->Release();
        if (SUCCEEDED(hr)) return S_OK;
        if (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED) failure = hr;
    }
    return failure;
}

// failure stays S_OK until a candidate is tried. The first failure is always kept, and later ones
// replace it only if they are specific. For example, E_FAIL then E_OUTOFMEMORY gives
// E_OUTOFMEMORY, and no matching candidate gives VFW_E_NO_ACCEPTABLE_TYPES. Each candidate is
// copied before DeleteMediaType frees the enumerator's allocation.
HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types) {
    HRESULT failure = S_OK;
    for (;;) {
        AM_MEDIA_TYPE* next = nullptr;
        ULONG fetched = 0;
        if (types->Next(1, &next, &fetched) != S_OK || fetched != 1 || !next) break;
        CMediaType candidate(*next);
        DeleteMediaType(next);
        if (partial && !candidate.MatchesPartial(partial)) continue;
        HRESULT hr = AttemptConnection(receivePin, &candidate);
        if (SUCCEEDED(hr)) return S_OK;
        if (failure == S_OK || (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED)) failure = hr;
    }
    return failure == S_OK ? VFW_E_NO_ACCEPTABLE_TYPES : failure;
}

// Only exact S_OK from CheckMediaType proceeds. If CompleteConnect fails, the peer is told to
// Disconnect. Every failure releases m_Connected and calls BreakConnect, so state set up by
// CheckConnect is undone.
HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
    HRESULT hr = CheckConnect(receivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(type);
    if (hr == S_OK) {
        m_Connected = receivePin;
        m_Connected->AddRef();
        hr = SetMediaType(type);
        if (SUCCEEDED(hr)) {
            hr = receivePin->ReceiveConnection(static_cast<IPin*>(this), type);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(receivePin);
                if (SUCCEEDED(hr)) return hr;
                receivePin->Disconnect();
            }
        }
    } else {
        hr = asTypeRefusal(hr);
    }
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
    BreakConnect();
    return hr;
}

// Requires a type and tries only that one, with no enumeration.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (!connector || !type) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType proposed(*type);
    hr = CheckMediaType(&proposed);
    if (hr != S_OK) {
        BreakConnect();
        return asTypeRefusal(hr);
    }
    m_Connected = connector;
    m_Connected->AddRef();
    hr = SetMediaType(&proposed);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(connector);
        if (SUCCEEDED(hr)) return S_OK;
    }
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
    return hr;
}

// Refused unless the filter is stopped.
STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

// Returns S_FALSE when not connected. If BreakConnect fails, the connection and its reference are
// kept.
HRESULT CBasePin::DisconnectInternal() {
    if (!m_Connected) return S_FALSE;
    HRESULT hr = BreakConnect();
    if (FAILED(hr)) return hr;
    m_Connected->Release();
    m_Connected = nullptr;
    return S_OK;
}

// Reads m_Connected without the lock and sets *pin to null when unconnected.
STDMETHODIMP CBasePin::ConnectedTo(IPin** pin) {
    if (!pin) return E_POINTER;
    IPin* peer = m_Connected;
    *pin = peer;
    if (!peer) return VFW_E_NOT_CONNECTED;
    peer->AddRef();
    return S_OK;
}

// When unconnected, the caller's structure is zeroed rather than left as it was.
STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_Connected) {
        ZeroMemory(type, sizeof(*type));
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(type, &m_mt);
}

// The caller receives a counted filter reference and must release it. wcsncpy does not terminate a
// name that is too long, so the last slot is set explicitly.
STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    info->pFilter = static_cast<IBaseFilter*>(m_pFilter);
    m_pFilter->AddRef();
    std::wcsncpy(info->achName, m_pName ? m_pName : L"", MAX_PIN_NAME - 1);
    info->achName[MAX_PIN_NAME - 1] = L'\0';
    info->dir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction) return E_POINTER;
    *direction = m_dir;
    return S_OK;
}

// The id is the pin name in CoTaskMemAlloc memory, which the caller frees with CoTaskMemFree.
STDMETHODIMP CBasePin::QueryId(LPWSTR* id) {
    if (!id) return E_POINTER;
    LPCWSTR name = m_pName ? m_pName : L"";
    size_t bytes = (std::wcslen(name) + 1) * sizeof(WCHAR);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*id) return E_OUTOFMEMORY;
    std::memcpy(*id, name, bytes);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    CMediaType proposed(*type);
    HRESULT hr = CheckMediaType(&proposed);
    // Errors from CheckMediaType also become S_FALSE.
    return hr == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types) return E_POINTER;
    *types = new (std::nothrow) CEnumMediaTypes(this);
    return *types ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

STDMETHODIMP CBasePin::EndOfStream() { return S_OK; }

// Stores the segment for derived pins to read through the Current accessors.
STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    m_tStart = start;
    m_tStop = stop;
    m_dRate = rate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter*, Quality) { return E_NOTIMPL; }

STDMETHODIMP CBasePin::SetSink(IQualityControl* sink) {
    CAutoLock lock(m_pLock);
    // Stored without a reference, so the caller must keep the sink alive while it is set.
    m_pQSink = sink;
    return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* type) { return m_mt.Set(*type); }

// Checks only that the directions differ; for example, two output pins give
// VFW_E_INVALID_DIRECTION.
HRESULT CBasePin::CheckConnect(IPin* pin) {
    PIN_DIRECTION theirs;
    HRESULT hr = pin->QueryDirection(&theirs);
    if (FAILED(hr)) return hr;
    if (theirs == m_dir) return VFW_E_INVALID_DIRECTION;
    return S_OK;
}

HRESULT CBasePin::BreakConnect() { return S_OK; }

HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }

// By default the pin proposes no types, so enumerating our side tries nothing.
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return VFW_S_NO_MORE_ITEMS; }

HRESULT CBasePin::Inactive() {
    m_bRunTimeError = false;
    return S_OK;
}
