// Bookmark files: an OLE compound file whose stream "DVDBookmarks" holds
// the navigator's saved state (its class id, then its own data).
#include <ole2.h>

#include "dvd_core/engine_rules.h"
#include "dvd_playback_engine_impl.h"

using namespace dvdengine;

namespace {

// Clearing after release keeps a second call on the same pointer from releasing twice.
template <class T>
void releaseAndClear(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

void widen(const char* path, WCHAR (&out)[MAX_PATH]) {
    // Starting empty means a failed conversion yields an empty path; the last slot is forced to
    // zero afterwards, whatever the conversion left.
    out[0] = 0;
    MultiByteToWideChar(CP_ACP, 0, path ? path : "", -1, out, MAX_PATH);
    out[MAX_PATH - 1] = 0;
}

dvdcore::ClassId asClassId(const CLSID& clsid) {
    // Copied field by field into engine_rules' own layout, so bookmarkClassAccepted compares
    // without COM types.
    dvdcore::ClassId id{clsid.Data1, clsid.Data2, clsid.Data3, {}};
    for (int i = 0; i < 8; ++i) id.data4[i] = clsid.Data4[i];
    return id;
}

}  // namespace

// A class learned once stays in stateClass_, so the answer remains true on later calls where
// GetState fails; the return value reports that cached knowledge, not only this call's success.
bool DvdPlaybackEngineImpl::navigatorStateClass(CLSID* clsid) {
    IDvdState* current = nullptr;
    if (SUCCEEDED(dvdInfo2_->GetState(&current)) && current) {
        IPersist* persist = nullptr;
        CLSID reported{};
        if (SUCCEEDED(current->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)))) {
            if (SUCCEEDED(persist->GetClassID(&reported))) {
                stateClass_ = reported;
                stateClassKnown_ = true;
            }
            persist->Release();
        }
        current->Release();
    }
    if (stateClassKnown_) *clsid = stateClass_;
    return stateClassKnown_;
}

bool DvdPlaybackEngineImpl::saveBookmark(const char* path) {
    if (!hasDvd2Interfaces()) return false;
    IDvdState* state = nullptr;
    if (FAILED(dvdInfo2_->GetState(&state)) || !state) return false;
    CLSID known{};
    navigatorStateClass(&known);  // remembered for a resume from the stop domain
    WCHAR widePath[MAX_PATH];
    widen(path, widePath);

    IStorage* storage = nullptr;
    IStream* stream = nullptr;
    if (SUCCEEDED(StgOpenStorage(widePath, nullptr, STGM_WRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage))) {
        // An existing file is reopened and its existing stream written; if the stream does not
        // open, stream stays null and nothing is saved.
        storage->OpenStream(kBookmarkStreamName, nullptr, STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, &stream);
    } else {
        // Cleared so the create path starts from null, whatever the failed open left behind.
        storage = nullptr;
        if (FAILED(StgCreateDocfile(widePath, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, &storage))) {
            state->Release();
            return false;
        }
        storage->CreateStream(kBookmarkStreamName, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    }
    bool saved = false;
    IPersistStream* persist = nullptr;
    if (stream && SUCCEEDED(state->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)))) {
        // OleSaveToStream writes the state's class id ahead of its data, the layout loadBookmark
        // reads back with ReadClassStm and then Load.
        saved = SUCCEEDED(OleSaveToStream(persist, stream));
        persist->Release();
    }
    releaseAndClear(storage);
    releaseAndClear(stream);
    state->Release();
    return saved;
}

bool DvdPlaybackEngineImpl::loadBookmark(const char* path) {
    if (!hasDvd2Interfaces()) return false;
    WCHAR widePath[MAX_PATH];
    widen(path, widePath);
    IStorage* storage = nullptr;
    if (FAILED(StgOpenStorage(widePath, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage)) || !storage)
        return false;
    IStream* stream = nullptr;
    if (FAILED(storage->OpenStream(kBookmarkStreamName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)) ||
        !stream) {
        storage->Release();
        return false;
    }
    // The file names the class that would be created to read it: only the
    // class of the saved state the running navigator hands out itself is
    // made, never whatever class a file from elsewhere names.
    CLSID clsid{}, navigatorClass{};
    IDvdState* state = nullptr;
    // Without a class ever learned from the running navigator, no bookmark can be loaded.
    // ReadClassStm moves the stream past the class id, so Load then reads only the state's own
    // data.
    const bool known = navigatorStateClass(&navigatorClass);
    if (known && SUCCEEDED(ReadClassStm(stream, &clsid)) &&
        dvdcore::bookmarkClassAccepted(asClassId(clsid), asClassId(navigatorClass))) {
        IPersistStream* persist = nullptr;
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistStream,
                                       reinterpret_cast<void**>(&persist)))) {
            // Either failure leaves state null, so nothing from the file is applied.
            if (FAILED(persist->Load(stream)) ||
                FAILED(persist->QueryInterface(kDvdStateIid, reinterpret_cast<void**>(&state))))
                state = nullptr;
            persist->Release();
        }
    }
    // Both are released before SetState, which with DVD_CMD_FLAG_Block waits until the navigator
    // has carried the command out.
    stream->Release();
    storage->Release();
    if (!state) return false;
    const HRESULT hr = dvdControl2_->SetState(state, DVD_CMD_FLAG_Block, nullptr);
    state->Release();
    return SUCCEEDED(hr);
}
