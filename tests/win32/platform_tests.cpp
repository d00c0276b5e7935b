// The Windows side of the platform the filters run on, as Wine provides it.
#include <gtest/gtest.h>
#include <windows.h>
#include <dshow.h>

namespace {

// Holds COM initialised in a single-threaded apartment for one test's scope. The destructor's
// CoUninitialize pairs with the constructor's call.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// True when the class can be created with that interface. A created object is released at once, so
// the check keeps no reference.
bool creates(REFCLSID clsid, REFIID iid) {
    IUnknown* p = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&p));
    if (SUCCEEDED(hr) && p) p->Release();
    return SUCCEEDED(hr);
}

}  // namespace

// EXPECT rather than ASSERT, so one class that cannot be created does not stop the checks of the
// others.
TEST(Platform, SystemFiltersTheDecodersMeet) {
    ComScope com;
    EXPECT_TRUE(creates(CLSID_FilterGraph, IID_IGraphBuilder));
    EXPECT_TRUE(creates(CLSID_FilterMapper2, IID_IFilterMapper2));
    EXPECT_TRUE(creates(CLSID_VideoRenderer, IID_IBaseFilter)) << "needs an X display";
    EXPECT_TRUE(creates(CLSID_DSoundRender, IID_IBaseFilter)) << "needs an ALSA default device";
}

TEST(Platform, ProcessMatchesTheBuild) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    // A 32-bit build must see an Intel x86 process, and a 64-bit build an AMD64 one.
    EXPECT_EQ(si.wProcessorArchitecture,
              sizeof(void*) == 4 ? PROCESSOR_ARCHITECTURE_INTEL : PROCESSOR_ARCHITECTURE_AMD64);
}

TEST(Platform, RegistryRoundTripUnderCurrentUser) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\QuintaroTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // size starts as the size of got, the buffer the query may fill.
    DWORD v = 1, got = 0, size = sizeof got, type = 0;
    ASSERT_EQ(RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v), ERROR_SUCCESS);
    ASSERT_EQ(RegQueryValueExA(key, "Value", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(got, 1u);
    RegCloseKey(key);
    // The key is deleted so that the next run starts without it.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QuintaroTest");
}
