// CBasePin: IPin and IQualityControl with media-type agreement on connection.
// A pin's references are its filter's.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "base_filter.h"
#include "critical_section.h"
#include "media_type.h"
#include "unknown.h"

// A derived pin must supply CheckMediaType, BeginFlush and EndFlush; every other connection step
// has a default.
class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    // lock is the filter lock (or the lock that guards this pin's state).
    CBasePin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName,
             PIN_DIRECTION direction);
    ~CBasePin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // Forward to the owning filter's count.
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // IPin
    STDMETHODIMP Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
    // Accepts or refuses the single type offered, with no enumeration.
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
    STDMETHODIMP QueryId(LPWSTR* id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override;
    STDMETHODIMP EndOfStream() override;
    // Provided by the input and output pin classes.
    STDMETHODIMP BeginFlush() override = 0;
    STDMETHODIMP EndFlush() override = 0;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // IQualityControl
    STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;
    STDMETHODIMP SetSink(IQualityControl* sink) override;

    // Connection steps a derived pin refines.
    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    // Copies into m_mt; it is called after m_Connected is set and before the peer is asked.
    virtual HRESULT SetMediaType(const CMediaType* type);
    // The default checks only for opposite directions; an override should call it first.
    virtual HRESULT CheckConnect(IPin* pin);
    // Runs after every failed connection step and on disconnect, so it must handle partly set-up
    // state.
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* receivePin);
    // The types this pin proposes, by position; VFW_S_NO_MORE_ITEMS past the end.
    virtual HRESULT GetMediaType(int position, CMediaType* type);
    virtual LONG GetMediaTypeVersion() { return m_TypeVersion; }
    void IncrementTypeVersion() { InterlockedIncrement(&m_TypeVersion); }

    // State changes of the filter, for connected pins.
    virtual HRESULT Active() { return S_OK; }
    // The default clears the run-time error flag.
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME start) { return S_OK; }

    BOOL IsConnected() const { return m_Connected != nullptr; }
    IPin* GetConnected() const { return m_Connected; }
    // Reads the filter's state without locking.
    BOOL IsStopped() const { return m_pFilter->m_State == State_Stopped; }
    CMediaType& CurrentMediaType() { return m_mt; }
    LPCWSTR Name() const { return m_pName; }
    REFERENCE_TIME CurrentStartTime() const { return m_tStart; }
    REFERENCE_TIME CurrentStopTime() const { return m_tStop; }
    double CurrentRate() const { return m_dRate; }

protected:
    HRESULT AgreeMediaType(IPin* receivePin, const CMediaType* type);
    HRESULT AttemptConnection(IPin* receivePin, const CMediaType* type);
    HRESULT TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types);
    HRESULT DisconnectInternal();

public:
    WCHAR* m_pName = nullptr;
    // Holds a counted reference from connection until disconnect.
    IPin* m_Connected = nullptr;
    PIN_DIRECTION m_dir;
    CCritSec* m_pLock;
    // Set by Receive when a sample's new type is refused; EndFlush and Inactive clear it.
    bool m_bRunTimeError = false;
    // Lets Connect and ReceiveConnection proceed while the filter is not stopped.
    bool m_bCanReconnectWhenActive = false;
    // When true, AgreeMediaType tries this pin's types before the receiving pin's.
    bool m_bTryMyTypesFirst = false;
    CBaseFilter* m_pFilter;
    IQualityControl* m_pQSink = nullptr;  // not counted
    volatile LONG m_TypeVersion = 1;
    CMediaType m_mt;
    REFERENCE_TIME m_tStart = 0;
    // MAXLONGLONG until the first NewSegment.
    REFERENCE_TIME m_tStop = MAXLONGLONG;
    double m_dRate = 1.0;
};
