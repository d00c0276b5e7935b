// A sink for the navigator's "SubPicture" pin that records, in order, the
// subpicture property sets it receives and the packs that follow, as the
// video decoder's "Subpicture In" would see them.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "dshow/base_filter.h"
#include "dshow/base_input_pin.h"

struct PropertyRecord {
    enum Kind { Set, Pack } kind;
    DWORD id = 0;                // property id for Set
    std::vector<uint8_t> bytes;  // property data, or the pack
    REFERENCE_TIME at = -1;      // the graph's stream time on arrival; -1 without a running clock
};

class PropertySink;

class PropertySinkPin : public CBaseInputPin, public IKsPropertySet {
public:
    PropertySinkPin(PropertySink* filter, HRESULT* phr);
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override { return S_OK; }
    STDMETHODIMP BeginFlush() override { return CBaseInputPin::BeginFlush(); }
    STDMETHODIMP EndFlush() override { return CBaseInputPin::EndFlush(); }
    STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data, DWORD size) override;
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data, DWORD size,
                     DWORD* returned) override;
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

private:
    PropertySink* sink_;
};

class PropertySink : public CBaseFilter {
public:
    static PropertySink* create();
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? pin_ : nullptr; }
    std::vector<PropertyRecord> records();
    void clear();
    // Stamps the record with the stream time and keeps it.
    void add(PropertyRecord record);

private:
    explicit PropertySink(HRESULT* phr);
    ~PropertySink() override;
    CCritSec lock_;
    PropertySinkPin* pin_ = nullptr;
    std::mutex mutex_;
    std::vector<PropertyRecord> records_;
};
