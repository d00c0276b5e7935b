// CBaseFilter: IBaseFilter over a set of pins that the derived class owns,
// with state changes, the reference clock, the stream start time and the
// graph's event sink.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "critical_section.h"
#include "missing_declarations.h"
#include "unknown.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
    // lock is the filter lock; it must outlive the filter.
    CBaseFilter(LPCTSTR objectName, IUnknown* outer, CCritSec* lock, REFCLSID clsid, HRESULT* phr = nullptr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID* clsid) override;

    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** pins) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* vendorInfo) override;

    // IAMovieSetup: registers the setup data of GetSetupData, if any.
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;

    // Pins are owned by the derived filter and handed out without a reference.
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int index) = 0;
    virtual LPAMOVIESETUP_FILTER GetSetupData() { return nullptr; }

    // Passes an event to the graph; E_NOTIMPL outside a graph.
    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);
    // Clock time minus the stream start time; VFW_E_NO_CLOCK without a clock.
    HRESULT StreamTime(REFERENCE_TIME& streamTime);

    BOOL IsActive();
    BOOL IsStopped();
    IFilterGraph* GetFilterGraph() { return m_pGraph; }
    // Changes whenever the set of pins changes; pin enumerators compare it.
    LONG GetPinVersion() { return m_PinVersion; }
    void IncrementPinVersion() { InterlockedIncrement(&m_PinVersion); }

    // Asks the graph to reconnect one of our pins (type may be null).
    HRESULT ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* type);

    // Answered by QueryFilterInfo; empty until the filter joins a graph.
    LPCWSTR FilterName() const { return m_pName; }

    FILTER_STATE m_State = State_Stopped;
    IReferenceClock* m_pClock = nullptr;
    REFERENCE_TIME m_tStart = 0;
    CLSID m_clsid;
    CCritSec* m_pLock;
    WCHAR* m_pName = nullptr;
    IFilterGraph* m_pGraph = nullptr;    // not counted: the graph holds us
    IMediaEventSink* m_pSink = nullptr;  // not counted either
    volatile LONG m_PinVersion = 1;
};
