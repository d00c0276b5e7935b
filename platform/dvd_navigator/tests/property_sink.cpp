/*
 * Records what the navigator's subpicture output delivers: every IKsPropertySet::Set in the DVD
 * subpicture set and every received pack becomes a PropertyRecord in one list, in order of
 * arrival. The pin forwards both kinds to its filter's add, which stamps stream time while the
 * graph runs. The filter guards the list with its own mutex, so the test thread can read or clear
 * it while streaming threads append.
 */
#include "property_sink.h"

#include "platform/dvd_navigator/navigator_identity.h"

// {5C1E7A4B-2D3F-4B8E-9A61-0F2C3D4E5A6B}
static const CLSID CLSID_PropertySink = {0x5c1e7a4b, 0x2d3f, 0x4b8e, {0x9a, 0x61, 0x0f, 0x2c, 0x3d, 0x4e, 0x5a, 0x6b}};

PropertySinkPin::PropertySinkPin(PropertySink* filter, HRESULT* phr)
    : CBaseInputPin(NAME("Property sink pin"), filter, filter->m_pLock, phr, L"Subpicture In"), sink_(filter) {}

// The pin itself answers IKsPropertySet, so an upstream filter querying the connected pin reaches
// Set below.
STDMETHODIMP PropertySinkPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IKsPropertySet) return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CBaseInputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Only encrypted-pack subpicture is accepted; S_FALSE refuses every other type.
HRESULT PropertySinkPin::CheckMediaType(const CMediaType* type) {
    return type->majortype == MEDIATYPE_DVD_ENCRYPTED_PACK && type->subtype == MEDIASUBTYPE_DVD_SUBPICTURE ? S_OK
                                                                                                           : S_FALSE;
}

STDMETHODIMP PropertySinkPin::Receive(IMediaSample* sample) {
    // The base Receive checks state and flushing; any result other than S_OK drops the sample
    // unrecorded.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    sink_->add({PropertyRecord::Pack, 0, std::vector<uint8_t>(data, data + sample->GetActualDataLength())});
    return S_OK;
}

// Other sets are refused. A Set is recorded with its id and a copy of size bytes, and the instance
// data is ignored.
STDMETHODIMP PropertySinkPin::Set(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size) {
    if (set != kDvdSubpicturePropertySet) return E_PROP_SET_UNSUPPORTED;
    const auto* bytes = static_cast<const uint8_t*>(data);
    sink_->add({PropertyRecord::Set, id, std::vector<uint8_t>(bytes, bytes + size)});
    return S_OK;
}

STDMETHODIMP PropertySinkPin::Get(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD, DWORD*) {
    return E_PROP_ID_UNSUPPORTED;
}

// Reports set-only support for any set or id, including ones Set refuses.
STDMETHODIMP PropertySinkPin::QuerySupported(REFGUID, DWORD, DWORD* support) {
    if (support) *support = KSPROPERTY_SUPPORT_SET;
    return S_OK;
}

// The constructor's hr is not checked; the caller owns the reference added here.
PropertySink* PropertySink::create() {
    HRESULT hr = S_OK;
    auto* sink = new PropertySink(&hr);
    sink->NonDelegatingAddRef();
    return sink;
}

PropertySink::PropertySink(HRESULT* phr)
    : CBaseFilter(NAME("Property sink"), nullptr, &lock_, CLSID_PropertySink, phr) {
    pin_ = new PropertySinkPin(this, phr);
}

PropertySink::~PropertySink() { delete pin_; }

std::vector<PropertyRecord> PropertySink::records() {
    std::lock_guard<std::mutex> hold(mutex_);
    return records_;
}

void PropertySink::clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    records_.clear();
}

void PropertySink::add(PropertyRecord record) {
    // The stamp is taken before the lock. Outside the running state, the record keeps the at it
    // came with.
    REFERENCE_TIME now = 0;
    if (m_State == State_Running && StreamTime(now) == S_OK) record.at = now;
    std::lock_guard<std::mutex> hold(mutex_);
    records_.push_back(std::move(record));
}
