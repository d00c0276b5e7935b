/*
 * Writes and removes the registry keys under HKEY_CLASSES_ROOT that type a file by its extension
 * and by its leading bytes. registerFileTypes walks kExtensions and writes one Media
 * Type\Extensions key per entry through writeKey and setString. On removal it deletes a key only
 * when namesSubtype finds this filter's subtype in it. The check-bytes key is written on
 * registration only. Failures are gathered into one flag, so the walk goes on after one of them.
 */
#include "platform/mpeg2_splitter/file_types.h"

#include <string>

#include "platform/mpeg2_splitter/mpeg2_splitter_identity.h"

namespace {

// {E436EBB5-524F-11CE-9F53-0020AF0BA770}, the File Source (Async).
const wchar_t kAsyncReader[] = L"{E436EBB5-524F-11CE-9F53-0020AF0BA770}";
const wchar_t kStreamType[] = L"{E436EB83-524F-11CE-9F53-0020AF0BA770}";

// StringFromGUID2 writes 38 characters in braces plus a terminator, so 40 wide characters are
// enough.
std::wstring guidText(const GUID& guid) {
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

struct Extension {
    const wchar_t* name;
    const GUID* subtype;
};
const Extension kExtensions[] = {
    {L".vob", &kSubtypeMpeg2Program},
    {L".m2v", &kSubtypeMpeg2Video},
};

bool setString(HKEY key, const wchar_t* name, const std::wstring& value) {
    // The byte count includes the terminating null: a 4-character value is written as (4 + 1) * 2
    // = 10 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool writeKey(const std::wstring& path, std::initializer_list<std::pair<const wchar_t*, std::wstring>> values) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = true;
    // ok comes last in the expression, so every value is still written after an earlier one fails.
    for (const auto& value : values) ok = setString(key, value.first, value.second) && ok;
    RegCloseKey(key);
    return ok;
}

// The key's "Subtype" names ours.
bool namesSubtype(const std::wstring& path, const GUID& subtype) {
    wchar_t text[64] = {};
    // One wide character is held back from the size passed in, and the buffer starts zeroed, so
    // the text stays terminated.
    DWORD bytes = sizeof(text) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), L"Subtype", RRF_RT_REG_SZ, nullptr, text, &bytes) !=
        ERROR_SUCCESS)
        return false;
    // The comparison ignores case, so stored GUID text in either case matches.
    return _wcsicmp(text, guidText(subtype).c_str()) == 0;
}

}  // namespace

HRESULT registerFileTypes(bool doRegister) {
    bool ok = true;
    for (const Extension& extension : kExtensions) {
        const std::wstring path = std::wstring(L"Media Type\\Extensions\\") + extension.name;
        if (doRegister) {
            ok = writeKey(path, {{L"Source Filter", kAsyncReader},
                                 {L"Media Type", kStreamType},
                                 {L"Subtype", guidText(*extension.subtype)}}) &&
                 ok;
        } else if (namesSubtype(path, *extension.subtype)) {
            RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
        }
    }
    // An MPEG-2 pack header: 00 00 01 BA, then the '01' marker bits.
    const std::wstring checkBytes =
        std::wstring(L"Media Type\\") + kStreamType + L"\\" + guidText(kSubtypeMpeg2Program);
    if (doRegister)
        ok = writeKey(checkBytes, {{L"0", L"0,5,FFFFFFFFC0,000001BA40"}, {L"Source Filter", kAsyncReader}}) && ok;
    // Removal leaves the check bytes: the platform has them too.
    return ok ? S_OK : E_FAIL;
}
