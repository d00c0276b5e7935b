// regsvr32 on a filter library built with the class layer: the class is
// registered as an in-process server and the filter with the filter mapper,
// and unregistration removes both.
#include <string>

#include "harness/registry_checks.h"

#include "test_support.h"

namespace {

using harness::guidText;
using harness::keyExists;
using harness::readString;

// The harness returns regsvr32's exit code, which the test expects to be 0 for both registering
// and unregistering.
long runRegsvr32(bool unregister) { return harness::runRegsvr32(testTransformPath(), unregister); }

// friendlyName is filled only when the filter was found and its property bag holds a string
// FriendlyName.
struct MapperMatch {
    bool found = false;
    std::wstring friendlyName;
};

// Looks for the test filter among the filters the mapper finds for one
// input type at or above a merit.
MapperMatch findWithMapper(const GUID& major, const GUID& sub, DWORD merit) {
    // Failures return an empty match instead of aborting, so the caller's EXPECT reports the case.
    MapperMatch match;
    ComPtr<IFilterMapper2> mapper;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                mapper.outVoid()))) {
        ADD_FAILURE() << "no filter mapper";
        return match;
    }
    GUID types[2] = {major, sub};
    ComPtr<IEnumMoniker> monikers;
    // The search asks for an exact match on the one input pair at or above the merit, requires an
    // input pin and places no constraint on outputs.
    HRESULT hr = mapper->EnumMatchingFilters(monikers.out(), 0, TRUE, merit, TRUE, 1, types, nullptr, nullptr, FALSE,
                                             FALSE, 0, nullptr, nullptr, nullptr);
    if (FAILED(hr) || !monikers) return match;
    const std::wstring ours = guidText(CLSID_PassThroughTransform);
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        // Wrapping the moniker makes sure it is released on every path through the loop, including
        // the continue.
        ComPtr<IMoniker> held(moniker);
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.outVoid()))) continue;
        VARIANT clsid;
        VariantInit(&clsid);
        // The CLSID comes back as text, so it is compared case-insensitively with our GUID's
        // string form.
        if (SUCCEEDED(bag->Read(L"CLSID", &clsid, nullptr)) && clsid.vt == VT_BSTR &&
            lstrcmpiW(clsid.bstrVal, ours.c_str()) == 0) {
            match.found = true;
            VARIANT name;
            VariantInit(&name);
            if (SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR)
                match.friendlyName = name.bstrVal;
            VariantClear(&name);
        }
        VariantClear(&clsid);
    }
    return match;
}

struct MapperCase {
    const char* what;
    const GUID* major;
    const GUID* sub;
    DWORD merit;
    bool found;
};

// The filter is registered at kPassThroughMerit, so asking for one more hides it. YUY2 video and
// MIDI are types it does not accept.
const MapperCase kMapperCases[] = {
    {"video input at its merit", &MEDIATYPE_Video, &MEDIASUBTYPE_RGB32, kPassThroughMerit, true},
    {"audio input at its merit", &MEDIATYPE_Audio, &MEDIASUBTYPE_PCM, kPassThroughMerit, true},
    {"audio input below the merit asked", &MEDIATYPE_Audio, &MEDIASUBTYPE_PCM, kPassThroughMerit + 1, false},
    {"a subtype it does not take", &MEDIATYPE_Video, &MEDIASUBTYPE_YUY2, 0, false},
    {"a major type it does not take", &MEDIATYPE_Midi, &GUID_NULL, 0, false},
};

class RegistrationTest : public ComTest {};

TEST_F(RegistrationTest, Regsvr32RegistersAndUnregistersServerAndFilter) {
    const std::wstring classKey = L"CLSID\\" + guidText(CLSID_PassThroughTransform);
    const std::wstring serverKey = classKey + L"\\InprocServer32";
    const std::wstring instanceKey =
        L"CLSID\\" + guidText(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" + guidText(CLSID_PassThroughTransform);

    // After registering, the test checks four things. The class key's default value must be the
    // filter name. The server key's default must be the library path, with ThreadingModel Both.
    // The filter must appear under the legacy filter category's Instance key.
    ASSERT_EQ(runRegsvr32(false), 0) << "regsvr32 failed to register";

    std::wstring value;
    ASSERT_TRUE(readString(classKey, nullptr, value)) << "class key missing";
    EXPECT_EQ(value, kPassThroughName);
    ASSERT_TRUE(readString(serverKey, nullptr, value)) << "InprocServer32 missing";
    EXPECT_EQ(lstrcmpiW(value.c_str(), testTransformPath().c_str()), 0) << "server path";
    ASSERT_TRUE(readString(serverKey, L"ThreadingModel", value));
    EXPECT_EQ(value, L"Both");
    EXPECT_TRUE(keyExists(instanceKey)) << "filter not in the legacy filter category";

    for (const MapperCase& c : kMapperCases) {
        SCOPED_TRACE(c.what);
        MapperMatch match = findWithMapper(*c.major, *c.sub, c.merit);
        EXPECT_EQ(match.found, c.found);
        if (match.found) {
            EXPECT_EQ(match.friendlyName, kPassThroughName);
        }
    }

    ASSERT_EQ(runRegsvr32(true), 0) << "regsvr32 failed to unregister";
    EXPECT_FALSE(keyExists(classKey));
    EXPECT_FALSE(keyExists(instanceKey));
    // Even at merit 0 the mapper must no longer list the filter once it is unregistered.
    EXPECT_FALSE(findWithMapper(MEDIATYPE_Video, MEDIASUBTYPE_RGB32, 0).found);

    // Unregistering what is not registered still succeeds.
    EXPECT_EQ(runRegsvr32(true), 0);
}

}  // namespace
