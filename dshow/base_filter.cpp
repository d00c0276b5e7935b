/*
 * Base implementation of a DirectShow filter: state changes, pin lookup, the reference clock,
 * graph membership, event delivery and registration. Pins come from the virtual GetPinCount and
 * GetPin, so subclasses decide which pins take part. Stop, Pause and Run drive each connected pin
 * through Inactive, Active and Run, and Run from stopped always passes through Pause first. A
 * reference is held on the clock, but none on the graph or its event sink. m_pLock is a lock
 * supplied by the caller and guards the state and the pin walks.
 */
#include "base_filter.h"

#include <cwchar>
#include <new>

#include "base_pin.h"
#include "enumerators.h"
#include "registration.h"

namespace {

// Returns a new[] copy that includes the terminator, or null for null input or a failed
// allocation; the caller frees it with delete[].
WCHAR* copyString(LPCWSTR text) {
    if (!text) return nullptr;
    size_t length = std::wcslen(text) + 1;
    auto* copy = new (std::nothrow) WCHAR[length];
    if (copy) std::wmemcpy(copy, text, length);
    return copy;
}

}  // namespace

CBaseFilter::CBaseFilter(LPCTSTR objectName, IUnknown* outer, CCritSec* lock, REFCLSID clsid, HRESULT*)
    : CUnknown(objectName, outer), m_clsid(clsid), m_pLock(lock) {}

// Frees the name from copyString and drops the reference taken in SetSyncSource.
CBaseFilter::~CBaseFilter() {
    delete[] m_pName;
    if (m_pClock) m_pClock->Release();
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IBaseFilter) return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (riid == IID_IMediaFilter) return GetInterface(static_cast<IMediaFilter*>(this), ppv);
    if (riid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), ppv);
    if (riid == IID_IAMovieSetup) return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

// Deactivates connected pins only when leaving Paused or Running, and goes on through every pin
// after a failure. It returns the first failure, yet the state becomes Stopped in every case.
STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock lock(m_pLock);
    HRESULT result = S_OK;
    if (m_State != State_Stopped) {
        int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Inactive();
                if (FAILED(hr) && SUCCEEDED(result)) result = hr;
            }
        }
    }
    m_State = State_Stopped;
    return result;
}

// From Stopped, every connected pin is activated, and the first failure returns at once with
// m_State left as it was. From Running, only the state changes and no pin is called.
STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock lock(m_pLock);
    if (m_State == State_Stopped) {
        int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Active();
                if (FAILED(hr)) return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

// The start time is stored first so StreamTime measures from it. From Stopped, Pause activates the
// pins before each one is told to run; if the filter is already Running, no pin is called.
STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME start) {
    CAutoLock lock(m_pLock);
    m_tStart = start;
    if (m_State == State_Stopped) {
        HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    if (m_State != State_Running) {
        int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Run(start);
                if (FAILED(hr)) return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

// The timeout is ignored and the stored state comes back at once with S_OK.
STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    *state = m_State;
    return S_OK;
}

// The new clock is AddRef'd before the old one is released, so passing the current clock again
// never drops its count to zero; null clears it.
STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* clock) {
    CAutoLock lock(m_pLock);
    if (clock) clock->AddRef();
    if (m_pClock) m_pClock->Release();
    m_pClock = clock;
    return S_OK;
}

// The caller gets an AddRef'd clock, or null with S_OK when there is none.
STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** clock) {
    if (!clock) return E_POINTER;
    CAutoLock lock(m_pLock);
    *clock = m_pClock;
    if (m_pClock) m_pClock->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** pins) {
    if (!pins) return E_POINTER;
    *pins = new (std::nothrow) CEnumPins(this);
    return *pins ? S_OK : E_OUTOFMEMORY;
}

// Ids are compared with wcscmp, so case matters. Each id is freed with CoTaskMemFree, and a match
// is returned AddRef'd; when nothing matches, the result is null with VFW_E_NOT_FOUND.
STDMETHODIMP CBaseFilter::FindPin(LPCWSTR id, IPin** found) {
    if (!id || !found) return E_POINTER;
    CAutoLock lock(m_pLock);
    int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
        CBasePin* pin = GetPin(i);
        if (!pin) continue;
        LPWSTR pinId = nullptr;
        if (SUCCEEDED(pin->QueryId(&pinId)) && pinId) {
            bool same = std::wcscmp(pinId, id) == 0;
            CoTaskMemFree(pinId);
            if (same) {
                *found = static_cast<IPin*>(pin);
                pin->AddRef();
                return S_OK;
            }
        }
    }
    *found = nullptr;
    return VFW_E_NOT_FOUND;
}

// The name is cut to MAX_FILTER_NAME - 1 characters and always terminated; the graph pointer is
// AddRef'd for the caller.
STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) return E_POINTER;
    info->achName[0] = L'\0';
    if (m_pName) {
        std::wcsncpy(info->achName, m_pName, MAX_FILTER_NAME - 1);
        info->achName[MAX_FILTER_NAME - 1] = L'\0';
    }
    info->pGraph = m_pGraph;
    if (m_pGraph) m_pGraph->AddRef();
    return S_OK;
}

// The graph is stored without a reference. Joining with null clears both the graph and the event
// sink. If copying the name fails, m_pName is null and QueryFilterInfo reports an empty name.
STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    CAutoLock lock(m_pLock);
    m_pGraph = graph;
    m_pSink = nullptr;
    if (graph) {
        IMediaEventSink* sink = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
            // The graph owns us; holding a reference to it would make a cycle.
            m_pSink = sink;
            sink->Release();
        }
    }
    delete[] m_pName;
    m_pName = copyString(name);
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

// Without setup data nothing is written and S_FALSE comes back; Unregister follows the same rule.
STDMETHODIMP CBaseFilter::Register() {
    LPAMOVIESETUP_FILTER setup = GetSetupData();
    if (!setup) return S_FALSE;
    return RegisterFilterSetup(*setup, TRUE);
}

STDMETHODIMP CBaseFilter::Unregister() {
    LPAMOVIESETUP_FILTER setup = GetSetupData();
    if (!setup) return S_FALSE;
    return RegisterFilterSetup(*setup, FALSE);
}

// Fails with E_NOTIMPL while the filter is outside a graph, because m_pSink is only set in
// JoinFilterGraph.
HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
    IMediaEventSink* sink = m_pSink;
    if (!sink) return E_NOTIMPL;
    // Completion events name their filter when the sender did not.
    if (code == EC_COMPLETE && param2 == 0) param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return sink->Notify(code, param1, param2);
}

// Stream time is the clock's time minus the start passed to Run; e.g. a clock at 50,000,000 with a
// start of 20,000,000 gives 30,000,000, which is 3 s in 100 ns units.
HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& streamTime) {
    if (!m_pClock) return VFW_E_NO_CLOCK;
    REFERENCE_TIME now = 0;
    HRESULT hr = m_pClock->GetTime(&now);
    if (FAILED(hr)) return hr;
    streamTime = now - m_tStart;
    return S_OK;
}

// IsActive reads the state under the lock; IsStopped below reads it without locking.
BOOL CBaseFilter::IsActive() {
    CAutoLock lock(m_pLock);
    return m_State != State_Stopped;
}

BOOL CBaseFilter::IsStopped() { return m_State == State_Stopped; }

// Uses ReconnectEx when the graph offers IFilterGraph2, so the given type goes along; otherwise it
// falls back to Reconnect, which takes no type. Without a graph it returns E_NOINTERFACE.
HRESULT CBaseFilter::ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* type) {
    if (!m_pGraph) return E_NOINTERFACE;
    IFilterGraph2* graph2 = nullptr;
    HRESULT hr;
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&graph2)))) {
        hr = graph2->ReconnectEx(pin, type);
        graph2->Release();
    } else {
        hr = m_pGraph->Reconnect(pin);
    }
    return hr;
}
