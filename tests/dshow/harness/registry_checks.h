// What registration tests of a filter library look at: regsvr32's result and
// the keys it leaves under HKEY_CLASSES_ROOT.
#pragma once
#include <windows.h>

#include <string>

namespace harness {

std::wstring guidText(REFGUID guid);
// regsvr32 /s [/u] on the library; its exit code, or -1 when it cannot be started.
long runRegsvr32(const std::wstring& library, bool unregister);
bool keyExists(const std::wstring& path);
// A string value under HKEY_CLASSES_ROOT; an empty name for the default value.
bool readString(const std::wstring& path, LPCWSTR name, std::wstring& value);

}  // namespace harness
