// regsvr32 on QuintaroAudio.ax: the class as an in-process server, the
// filter with the filter mapper; unregistration removes both.
#include <string>

#include "harness/registry_checks.h"

#include "audio_test_support.h"

namespace {

using harness::guidText;
using harness::keyExists;
using harness::readString;

// Returns regsvr32's exit code for the module beside the test program, registering or
// unregistering it; 0 means success.
long runRegsvr32(bool unregister) { return harness::runRegsvr32(audioFilterPath(), unregister); }

// Whether the mapper finds our filter for an input type (or an output
// type); the merit in its registered filter data into *merit.
bool mapperFinds(const GUID& major, const GUID& sub, bool asOutput = false, DWORD* merit = nullptr) {
    ComPtr<IFilterMapper2> mapper;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                mapper.outVoid()))) {
        ADD_FAILURE() << "no filter mapper";
        return false;
    }
    // The search asks for an exact match at merit 0, so any merit passes. With asOutput, only
    // output pins of this type count and inputs are unrestricted; otherwise the roles are swapped.
    GUID types[2] = {major, sub};
    ComPtr<IEnumMoniker> monikers;
    HRESULT hr = asOutput ? mapper->EnumMatchingFilters(monikers.out(), 0, TRUE, 0, FALSE, 0, nullptr, nullptr, nullptr,
                                                        FALSE, TRUE, 1, types, nullptr, nullptr)
                          : mapper->EnumMatchingFilters(monikers.out(), 0, TRUE, 0, TRUE, 1, types, nullptr, nullptr,
                                                        FALSE, FALSE, 0, nullptr, nullptr, nullptr);
    if (FAILED(hr) || !monikers) return false;
    const std::wstring ours = guidText(CLSID_AudioDecoderFilter);
    bool found = false;
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        // held adopts the reference from Next, so the moniker is released even when binding fails
        // and the loop continues.
        ComPtr<IMoniker> held(moniker);
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.outVoid()))) continue;
        VARIANT clsid;
        VariantInit(&clsid);
        // The CLSID text is compared without regard to case, and only a match goes on to check the
        // friendly name and the filter data.
        if (SUCCEEDED(bag->Read(L"CLSID", &clsid, nullptr)) && clsid.vt == VT_BSTR &&
            lstrcmpiW(clsid.bstrVal, ours.c_str()) == 0) {
            found = true;
            VARIANT name;
            VariantInit(&name);
            EXPECT_TRUE(SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR &&
                        std::wstring(name.bstrVal) == kAudioDecoderName);
            VariantClear(&name);
            VARIANT data;
            VariantInit(&data);
            if (SUCCEEDED(bag->Read(L"FilterData", &data, nullptr)) && data.vt == (VT_ARRAY | VT_UI1)) {
                DWORD* blob = nullptr;
                SafeArrayAccessData(data.parray, reinterpret_cast<void**>(&blob));
                // The merit is read as the second DWORD of the FilterData byte array, and only
                // when the caller passed a pointer for it.
                if (blob && merit) *merit = blob[1];
                SafeArrayUnaccessData(data.parray);
            }
            VariantClear(&data);
        }
        VariantClear(&clsid);
    }
    // found, once true, stays true for the rest of the enumeration.
    return found;
}

class AudioRegistrationTest : public ComTest {};

TEST_F(AudioRegistrationTest, Regsvr32RegistersAndUnregistersServerAndFilter) {
    // The class key's default value must be the filter name. Its InprocServer32 subkey must hold
    // the module path and the threading model, and the filter's key must exist under the legacy
    // filter category's Instance key.
    const std::wstring classKey = L"CLSID\\" + guidText(CLSID_AudioDecoderFilter);
    const std::wstring serverKey = classKey + L"\\InprocServer32";
    const std::wstring instanceKey =
        L"CLSID\\" + guidText(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" + guidText(CLSID_AudioDecoderFilter);

    ASSERT_EQ(runRegsvr32(false), 0) << "regsvr32 failed to register";
    std::wstring value;
    ASSERT_TRUE(readString(classKey, nullptr, value)) << "class key missing";
    EXPECT_EQ(value, kAudioDecoderName);
    ASSERT_TRUE(readString(serverKey, nullptr, value));
    EXPECT_EQ(lstrcmpiW(value.c_str(), audioFilterPath().c_str()), 0) << "server path";
    ASSERT_TRUE(readString(serverKey, L"ThreadingModel", value));
    EXPECT_EQ(value, L"Both");
    EXPECT_TRUE(keyExists(instanceKey));

    DWORD merit = 0;
    EXPECT_TRUE(mapperFinds(MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3, false, &merit));
    // The merit must match this exact value, not just be nonzero.
    EXPECT_EQ(merit, 0x00880000u);
    EXPECT_TRUE(mapperFinds(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, true)) << "PCM output registered";
    // The filter must be found for AC-3 input and PCM output only, and not for either type on the
    // other side.
    EXPECT_FALSE(mapperFinds(MEDIATYPE_Audio, MEDIASUBTYPE_PCM)) << "PCM is no input";
    EXPECT_FALSE(mapperFinds(MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3, true)) << "AC-3 is no output";
    // Even though ac3InputType can build the encrypted pack type, no pin is registered for it.
    EXPECT_FALSE(mapperFinds(MEDIATYPE_DVD_ENCRYPTED_PACK, MEDIASUBTYPE_DOLBY_AC3)) << "packs are not registered";

    // The registered class can be created through COM.
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(
        CoCreateInstance(CLSID_AudioDecoderFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.outVoid()),
        S_OK);
    // With the filter released, CoFreeUnusedLibraries can unload the server before it is
    // unregistered.
    filter.reset();
    CoFreeUnusedLibraries();

    ASSERT_EQ(runRegsvr32(true), 0) << "regsvr32 failed to unregister";
    EXPECT_FALSE(keyExists(classKey));
    EXPECT_FALSE(keyExists(instanceKey));
    // After unregistration the mapper must not find the filter even for its own input type.
    EXPECT_FALSE(mapperFinds(MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3));
    // Unregistering a second time, with nothing left to remove, must still exit with 0.
    EXPECT_EQ(runRegsvr32(true), 0) << "unregistering twice still succeeds";
}

}  // namespace
