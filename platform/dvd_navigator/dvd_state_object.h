// IDvdState objects: a saved place of the navigator, kept as the bytes of
// the core's saved state, that save and load themselves through
// IPersistStream (so OleSaveToStream and OleLoadFromStream carry them in
// bookmark files).
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <vector>

#include "dshow/unknown.h"

class DvdStateObject : public CUnknown, public IDvdState, public IPersistStream {
public:
    static CUnknown* WINAPI CreateInstance(IUnknown* outer, HRESULT* phr);
    DvdStateObject(IUnknown* outer, std::vector<uint8_t> bytes, uint64_t discId, uint32_t parentalLevel);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IDvdState
    STDMETHODIMP GetDiscID(ULONGLONG* id) override;
    STDMETHODIMP GetParentalLevel(ULONG* level) override;
    // IPersistStream
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(IStream* stream) override;
    STDMETHODIMP Save(IStream* stream, WINBOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void decodeSummary();
    std::vector<uint8_t> bytes_;
    uint64_t discId_ = 0;
    uint32_t parentalLevel_ = 0xFFFFFFFF;
};

// The saved bytes of any IDvdState object that persists itself (ours, or
// one loaded back from a stream).
bool readSavedState(IDvdState* state, std::vector<uint8_t>& bytes);
