// Whether the process runs under Wine, for the few steps that work around
// what Wine's DirectShow does differently; on Windows they are left out.
#pragma once

#include <windows.h>

inline bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
