/*
 * Helpers for registration tests: the text form of a GUID, a silent regsvr32 run in a child
 * process, and checks on keys and string values under HKEY_CLASSES_ROOT. Each registry helper
 * opens its key read-only and closes it before returning, so the calls do not depend on one
 * another.
 */
#include "harness/registry_checks.h"

#include <objbase.h>

namespace harness {

std::wstring guidText(REFGUID guid) {
    // The zero fill leaves an empty string if StringFromGUID2 fails; 64 characters is more than
    // the 39 that a braced GUID and its terminator need.
    WCHAR text[64] = {};
    StringFromGUID2(guid, text, 64);
    return text;
}

long runRegsvr32(const std::wstring& library, bool unregister) {
    std::wstring command = L"regsvr32.exe /s ";
    if (unregister) command += L"/u ";
    // Quoting the path keeps a library path that contains spaces as one argument.
    command += L"\"" + library + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command line, so the mutable buffer from data() is passed
    // rather than c_str().
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return -1;
    }
    // The wait is at most a minute; after a timeout, the exit code read next is STILL_ACTIVE
    // rather than regsvr32's result.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<long>(code);
}

bool keyExists(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool readString(const std::wstring& path, LPCWSTR name, std::wstring& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    WCHAR buffer[1024] = {};
    // One character is held back so the zero-filled buffer still ends in a terminator when the
    // stored string has none.
    DWORD size = sizeof(buffer) - sizeof(WCHAR);
    DWORD type = 0;
    LONG error = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS || type != REG_SZ) return false;
    value = buffer;
    return true;
}

}  // namespace harness
