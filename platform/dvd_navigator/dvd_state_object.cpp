/*
 * Holds one saved navigator place as the raw bytes of the core's saved state, along with a disc id
 * and parental level decoded from those bytes. Load reads exactly kSavedStateBytes and checks that
 * they decode. Only then does it replace the held bytes and refresh the summary. Save writes the
 * held bytes back unchanged. readSavedState gets the bytes from any IDvdState of this class id by
 * saving it into a memory stream.
 */
#include "platform/dvd_navigator/dvd_state_object.h"

#include "platform/dvd_navigator/core/saved_state.h"
#include "platform/dvd_navigator/navigator_identity.h"

using namespace dvdnav;

CUnknown* WINAPI DvdStateObject::CreateInstance(IUnknown* outer, HRESULT* phr) {
    if (phr) *phr = S_OK;
    // An object made here holds no bytes, so the getters and Save return E_UNEXPECTED until a Load
    // succeeds.
    return new DvdStateObject(outer, {}, 0, 0xFFFFFFFF);
}

DvdStateObject::DvdStateObject(IUnknown* outer, std::vector<uint8_t> bytes, uint64_t discId, uint32_t parentalLevel)
    : CUnknown(NAME("DVD state"), outer), bytes_(std::move(bytes)), discId_(discId), parentalLevel_(parentalLevel) {}

STDMETHODIMP DvdStateObject::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IDvdState) return GetInterface(static_cast<IDvdState*>(this), ppv);
    if (riid == IID_IPersistStream || riid == IID_IPersist)
        return GetInterface(static_cast<IPersistStream*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP DvdStateObject::GetDiscID(ULONGLONG* id) {
    if (!id) return E_POINTER;
    if (bytes_.empty()) return E_UNEXPECTED;
    *id = discId_;
    return S_OK;
}

STDMETHODIMP DvdStateObject::GetParentalLevel(ULONG* level) {
    if (!level) return E_POINTER;
    if (bytes_.empty()) return E_UNEXPECTED;
    *level = parentalLevel_;
    return S_OK;
}

STDMETHODIMP DvdStateObject::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_DvdNavigatorState;
    return S_OK;
}

STDMETHODIMP DvdStateObject::IsDirty() { return S_FALSE; }

void DvdStateObject::decodeSummary() {
    SavedState s;
    // If decoding fails, the earlier disc id and parental level stay as they were.
    if (!decodeState(bytes_.data(), bytes_.size(), s)) return;
    discId_ = s.discId;
    uint16_t level = s.snapshot.registers.sprm[kSprmParentalLevel];
    // A level outside 1..8, such as 0 or 12, is stored as 0xFFFFFFFF, the same value a new object
    // starts with.
    parentalLevel_ = level >= 1 && level <= 8 ? level : 0xFFFFFFFF;
}

STDMETHODIMP DvdStateObject::Load(IStream* stream) {
    if (!stream) return E_POINTER;
    std::vector<uint8_t> bytes(kSavedStateBytes);
    ULONG read = 0;
    HRESULT hr = stream->Read(bytes.data(), ULONG(bytes.size()), &read);
    if (FAILED(hr)) return hr;
    SavedState s;
    // A short read or undecodable bytes return E_FAIL and leave the held bytes untouched.
    if (read != bytes.size() || !decodeState(bytes.data(), bytes.size(), s)) return E_FAIL;
    bytes_ = std::move(bytes);
    decodeSummary();
    return S_OK;
}

STDMETHODIMP DvdStateObject::Save(IStream* stream, WINBOOL) {
    if (!stream) return E_POINTER;
    if (bytes_.empty()) return E_UNEXPECTED;
    ULONG written = 0;
    HRESULT hr = stream->Write(bytes_.data(), ULONG(bytes_.size()), &written);
    if (FAILED(hr)) return hr;
    // A partial write is reported as STG_E_MEDIUMFULL.
    return written == bytes_.size() ? S_OK : STG_E_MEDIUMFULL;
}

STDMETHODIMP DvdStateObject::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size) return E_POINTER;
    size->QuadPart = kSavedStateBytes;
    return S_OK;
}

bool readSavedState(IDvdState* state, std::vector<uint8_t>& bytes) {
    IPersistStream* persist = nullptr;
    if (FAILED(state->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)))) return false;
    CLSID clsid{};
    // Checking the class id first ensures the saved bytes have this layout; any other class
    // returns false.
    bool ours = SUCCEEDED(persist->GetClassID(&clsid)) && clsid == CLSID_DvdNavigatorState;
    IStream* memory = nullptr;
    bool ok =
        ours && SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &memory)) && SUCCEEDED(persist->Save(memory, FALSE));
    if (ok) {
        LARGE_INTEGER zero{};
        // Save leaves the seek pointer after the written bytes, so the stream is rewound before
        // reading.
        memory->Seek(zero, STREAM_SEEK_SET, nullptr);
        bytes.assign(kSavedStateBytes, 0);
        ULONG read = 0;
        ok = SUCCEEDED(memory->Read(bytes.data(), ULONG(bytes.size()), &read)) && read == bytes.size();
    }
    if (memory) memory->Release();
    persist->Release();
    return ok;
}
