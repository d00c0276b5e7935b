// IEnumPins over a CBaseFilter's pins and IEnumMediaTypes over a CBasePin's
// proposed types. Both hold a reference to their filter.
#pragma once

#include <windows.h>
#include <dshow.h>

// Declared here only as the constructor's parameter types, so this header needs no filter or pin
// definitions.
class CBaseFilter;
class CBasePin;

// A COM enumerator over a filter's pins, with its own interlocked reference count; the position
// argument defaults to 0, so a new enumerator starts at the first pin.
class CEnumPins : public IEnumPins {
public:
    CEnumPins(CBaseFilter* filter, ULONG position = 0);
    virtual ~CEnumPins();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** clone) override;

private:
    // Starts at 1, the reference of whoever constructs the enumerator; volatile because AddRef and
    // Release may race on it.
    volatile LONG refs_ = 1;
    CBaseFilter* filter_;
    ULONG position_;
    LONG version_;
};

// The same COM shape as CEnumPins, but it walks the media types a pin proposes and keeps a
// CBasePin instead of a filter.
class CEnumMediaTypes : public IEnumMediaTypes {
public:
    CEnumMediaTypes(CBasePin* pin, ULONG position = 0);
    virtual ~CEnumMediaTypes();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** clone) override;

private:
    volatile LONG refs_ = 1;
    CBasePin* pin_;
    ULONG position_;
    LONG version_;
};
