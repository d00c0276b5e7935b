/*
 * Rejects Wine's GStreamer splitter while a DirectShow graph is built. keepWineSplitterOut sets a
 * WineSplitterGuard as the graph's site. The graph builder then asks the guard's SelectedFilter
 * about each candidate filter's moniker. isWineSplitter reads the CLSID from the moniker's
 * property bag, and a match makes SelectedFilter return E_FAIL, which turns that filter down.
 */
#include "wine_splitter_guard.h"

#include <ocidl.h>

namespace {

// Wine's "GStreamer splitter filter" (winegstreamer's decodebin parser).
const CLSID kWineGstreamerSplitter = {0xf9d8d64e, 0xa144, 0x47dc, {0x8e, 0xe0, 0xf5, 0x34, 0x98, 0x37, 0x2c, 0x29}};

bool isWineSplitter(IMoniker* moniker) {
    IPropertyBag* bag = nullptr;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag))))
        return false;
    VARIANT value;
    VariantInit(&value);
    // Starting from GUID_NULL means a missing or non-string CLSID entry never matches, and the
    // filter is let through.
    CLSID clsid = GUID_NULL;
    if (SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR) CLSIDFromString(value.bstrVal, &clsid);
    VariantClear(&value);
    bag->Release();
    return IsEqualCLSID(clsid, kWineGstreamerSplitter);
}

class WineSplitterGuard final : public IAMGraphBuilderCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IAMGraphBuilderCallback)) {
            *out = static_cast<IAMGraphBuilderCallback*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE SelectedFilter(IMoniker* moniker) override {
        // A null moniker is let through rather than rejected.
        return moniker && isWineSplitter(moniker) ? E_FAIL : S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreatedFilter(IBaseFilter*) override { return S_OK; }

private:
    // Starts at 1 for the reference held by the code that creates it.
    LONG references_ = 1;
};

}  // namespace

bool keepWineSplitterOut(IGraphBuilder* graph) {
    IObjectWithSite* site = nullptr;
    // A graph without IObjectWithSite gets no guard, and the call reports false.
    if (FAILED(graph->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&site)))) return false;
    auto* guard = new WineSplitterGuard;
    const bool set = SUCCEEDED(site->SetSite(guard));
    // The creator's reference is dropped here. On success the site holds its own reference. If
    // SetSite failed, this release deletes the guard.
    guard->Release();
    site->Release();
    return set;
}
