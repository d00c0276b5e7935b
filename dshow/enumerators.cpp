/*
 * Implements the COM enumerators over a filter's pins and a pin's media types. Each enumerator
 * keeps a reference on the filter or pin, and counts as a live object of the module until it is
 * destroyed. An enumerator walks by an index position_ and remembers the version it saw at
 * creation or at Reset. Once the filter's pin version or the pin's media-type version moves on,
 * Next, Skip and Clone answer VFW_E_ENUM_OUT_OF_SYNC until Reset reads the version again.
 */
#include "enumerators.h"

#include <new>

#include "base_pin.h"

CEnumPins::CEnumPins(CBaseFilter* filter, ULONG position)
    : filter_(filter), position_(position), version_(filter->GetPinVersion()) {
    filter_->AddRef();
    CUnknown::IncrementObjectCount();
}

CEnumPins::~CEnumPins() {
    filter_->Release();
    CUnknown::DecrementObjectCount();
}

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumPins) {
        *ppv = static_cast<IEnumPins*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) CEnumPins::Release() {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
    if (!pins) return E_POINTER;
    // The COM enumerator rule is that fetched may be null only when a single item is asked for.
    if (count > 1 && !fetched) return E_INVALIDARG;
    // fetched is zeroed before the version check, so an out-of-sync call reports zero items.
    if (fetched) *fetched = 0;
    if (version_ != filter_->GetPinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG got = 0;
    int total = filter_->GetPinCount();
    while (got < count && static_cast<int>(position_) < total) {
        CBasePin* pin = filter_->GetPin(static_cast<int>(position_));
        if (!pin) break;
        ++position_;
        pins[got] = static_cast<IPin*>(pin);
        // Each pin handed out carries its own reference, which the caller must release.
        pins[got]->AddRef();
        ++got;
    }
    if (fetched) *fetched = got;
    // S_FALSE means fewer than count pins were returned, for example when the walk reaches the
    // last pin.
    return got == count ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG count) {
    if (version_ != filter_->GetPinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG total = static_cast<ULONG>(filter_->GetPinCount());
    // The skip is clamped to the end. With 3 pins at position 2, Skip(5) leaves position 3 and
    // returns S_FALSE.
    if (position_ + count > total) {
        position_ = total;
        return S_FALSE;
    }
    position_ += count;
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset() {
    position_ = 0;
    version_ = filter_->GetPinVersion();
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** clone) {
    if (!clone) return E_POINTER;
    if (version_ != filter_->GetPinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    // The clone shares the filter, takes its own reference on it, and starts at this enumerator's
    // position.
    auto* copy = new (std::nothrow) CEnumPins(filter_, position_);
    if (!copy) return E_OUTOFMEMORY;
    *clone = copy;
    return S_OK;
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, ULONG position)
    : pin_(pin), position_(position), version_(pin->GetMediaTypeVersion()) {
    pin_->AddRef();
    CUnknown::IncrementObjectCount();
}

CEnumMediaTypes::~CEnumMediaTypes() {
    pin_->Release();
    CUnknown::DecrementObjectCount();
}

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumMediaTypes) {
        *ppv = static_cast<IEnumMediaTypes*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release() {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
    if (!types) return E_POINTER;
    if (count > 1 && !fetched) return E_INVALIDARG;
    if (fetched) *fetched = 0;
    if (version_ != pin_->GetMediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG got = 0;
    // There is no type count, so the walk asks GetMediaType for each index until it answers
    // anything but S_OK.
    while (got < count) {
        CMediaType type;
        if (pin_->GetMediaType(static_cast<int>(position_), &type) != S_OK) break;
        ++position_;
        // The caller owns each copy in types and must free it.
        AM_MEDIA_TYPE* copy = CreateMediaType(&type);
        if (!copy) break;
        types[got++] = copy;
    }
    if (fetched) *fetched = got;
    return got == count ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG count) {
    if (version_ != pin_->GetMediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    while (count > 0) {
        CMediaType type;
        // Stops at the first index with no type. position_ is left just past the last type found.
        if (pin_->GetMediaType(static_cast<int>(position_), &type) != S_OK) return S_FALSE;
        ++position_;
        --count;
    }
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset() {
    position_ = 0;
    version_ = pin_->GetMediaTypeVersion();
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** clone) {
    if (!clone) return E_POINTER;
    if (version_ != pin_->GetMediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    auto* copy = new (std::nothrow) CEnumMediaTypes(pin_, position_);
    if (!copy) return E_OUTOFMEMORY;
    *clone = copy;
    return S_OK;
}
