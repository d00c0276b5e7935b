/*
 * Writes and removes the registry entries for every class template of the module. Registering
 * gives each CLSID a key under HKEY_CLASSES_ROOT\CLSID holding its name, with an InprocServer32
 * subkey carrying this module's path and the Both threading model, then hands the filter setup to
 * RegisterFilterSetup. Unregistering runs in the opposite order. AMovieDllRegisterServer2 finds
 * the module path once, initialises COM around the loop, and stops at the first entry that fails
 * in either direction.
 */
#include "registration.h"

#include <dshow.h>

#include <string>
#include <vector>

#include "class_factory.h"

namespace {

// The GUID text in braces that StringFromGUID2 writes takes 39 characters with its terminator,
// which fits in the 64 given.
std::wstring clsidKeyPath(REFCLSID clsid) {
    WCHAR text[64] = {};
    StringFromGUID2(clsid, text, 64);
    return std::wstring(L"CLSID\\") + text;
}

LONG setString(HKEY key, LPCWSTR name, const std::wstring& value) {
    // The byte count includes the terminating null, as REG_SZ expects: a 4-character value is
    // written as 10 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
}

// Each step runs only if the one before succeeded, and both opened keys are closed on every path.
// The first registry error comes back as an HRESULT, or S_OK when there is none. A null name
// stores an empty default value.
HRESULT registerServer(REFCLSID clsid, LPCWSTR name, const std::wstring& modulePath) {
    std::wstring path = clsidKeyPath(clsid);
    HKEY classKey = nullptr;
    LONG error =
        RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &classKey, nullptr);
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    error = setString(classKey, nullptr, name ? name : L"");
    HKEY serverKey = nullptr;
    if (error == ERROR_SUCCESS) {
        error = RegCreateKeyExW(classKey, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &serverKey, nullptr);
    }
    if (error == ERROR_SUCCESS) {
        error = setString(serverKey, nullptr, modulePath);
        if (error == ERROR_SUCCESS) error = setString(serverKey, L"ThreadingModel", L"Both");
        RegCloseKey(serverKey);
    }
    RegCloseKey(classKey);
    return HRESULT_FROM_WIN32(error);
}

HRESULT unregisterServer(REFCLSID clsid) {
    std::wstring path = clsidKeyPath(clsid);
    LONG error = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    // A class that was never registered counts as removed, so unregistering twice succeeds.
    if (error == ERROR_FILE_NOT_FOUND) return S_OK;
    return HRESULT_FROM_WIN32(error);
}

// The path is complete only when it is shorter than the buffer; a result that fills the buffer is
// treated as cut short, and the buffer doubles to 520, 1040 and so on. An empty result means
// failure, with the error left for GetLastError.
std::wstring modulePath() {
    std::vector<WCHAR> buffer(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(ThisModule(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::wstring();
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

STDAPI AMovieDllRegisterServer2(BOOL doRegister) {
    std::wstring path = modulePath();
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());

    // The result is kept so that CoUninitialize balances only a successful call; S_FALSE, returned
    // on an already initialised thread, also counts as success.
    HRESULT init = CoInitialize(nullptr);
    HRESULT result = S_OK;
    for (int i = 0; i < g_cTemplates && SUCCEEDED(result); ++i) {
        const CFactoryTemplate& entry = g_Templates[i];
        if (doRegister) {
            // The server first, so the mapper finds a class it can describe.
            result = registerServer(*entry.m_ClsID, entry.m_Name, path);
            if (SUCCEEDED(result) && entry.m_pAMovieSetup_Filter) {
                result = RegisterFilterSetup(*entry.m_pAMovieSetup_Filter, TRUE);
            }
        } else {
            // The filter setup goes before the server key. The key is removed even when that
            // fails, and the earlier failure is the one returned.
            if (entry.m_pAMovieSetup_Filter) result = RegisterFilterSetup(*entry.m_pAMovieSetup_Filter, FALSE);
            HRESULT server = unregisterServer(*entry.m_ClsID);
            if (SUCCEEDED(result)) result = server;
        }
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return result;
}
