// Registers a class entry naming this file, and removes it again; it offers
// no filter, so nothing can create one.
#include <windows.h>

#include "control_filter.h"

namespace {

// Set at process attach; DllRegisterServer asks for this module's file name.
HMODULE self;

constexpr char classKey[] = "CLSID\\" CONTROL_FILTER_CLSID_TEXT;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

STDAPI DllRegisterServer() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(self, path, sizeof path);
    // Zero means the call failed and a full buffer means the path may be cut short; both refuse.
    if (length == 0 || length >= sizeof path) return E_FAIL;
    HKEY key;
    if (RegCreateKeyA(HKEY_CLASSES_ROOT, classKey, &key) != ERROR_SUCCESS) return E_FAIL;
    // sizeof a string literal counts its terminating null.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(CONTROL_FILTER_NAME),
                   sizeof CONTROL_FILTER_NAME);
    HKEY server;
    LONG result = RegCreateKeyA(key, "InprocServer32", &server);
    if (result == ERROR_SUCCESS) {
        RegSetValueExA(server, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), length + 1);
        RegCloseKey(server);
    }
    RegCloseKey(key);
    // Only the InprocServer32 key's creation decides the result; the value writes are not checked.
    return result == ERROR_SUCCESS ? S_OK : E_FAIL;
}

STDAPI DllUnregisterServer() {
    LONG result = RegDeleteTreeA(HKEY_CLASSES_ROOT, classKey);
    // A key already gone counts as unregistered.
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? S_OK : E_FAIL;
}
