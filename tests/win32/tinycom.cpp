// The smallest in-process COM server that registers itself: proof that the
// cross-built DLLs load in Wine and write the registry the way the filter
// libraries will.
#include <windows.h>

#include <cstring>

namespace {

// Set on process attach. DllRegisterServer needs it to find this DLL's own path.
HINSTANCE module;
const char* kClsidKey = "CLSID\\{5E0B7D2A-51C3-4C0E-9D7A-2F0A8E41C0DE}";

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) module = instance;
    return TRUE;
}

extern "C" HRESULT WINAPI DllRegisterServer() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    // A result of 0 means failure, and a result of MAX_PATH means the path was cut short. Either
    // way, registration stops before any key is written.
    if (n == 0 || n >= MAX_PATH) return E_FAIL;
    HKEY clsid, server;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kClsidKey, 0, nullptr, 0, KEY_WRITE, nullptr, &clsid, nullptr))
        return E_FAIL;
    const char name[] = "Quintaro platform probe";
    RegSetValueExA(clsid, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
    LONG r = RegCreateKeyExA(clsid, "InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &server, nullptr);
    // clsid is closed right after the subkey is attempted, whether or not that succeeded.
    RegCloseKey(clsid);
    if (r) return E_FAIL;
    const char model[] = "Both";
    // n + 1 counts the terminating null in the size of the stored path.
    RegSetValueExA(server, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), n + 1);
    RegSetValueExA(server, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model), sizeof model);
    RegCloseKey(server);
    return S_OK;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
    char key[128];
    std::strcpy(key, kClsidKey);
    std::strcat(key, "\\InprocServer32");
    // The subkey is deleted before its parent, because RegDeleteKeyA removes only keys that have
    // no subkeys.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, kClsidKey);
    return S_OK;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID, REFIID, void** out) {
    if (out) *out = nullptr;
    // No class is served. Every request gets CLASS_E_CLASSNOTAVAILABLE, and out is set to null
    // when it is given.
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return S_OK; }
