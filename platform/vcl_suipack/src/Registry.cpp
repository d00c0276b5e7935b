/*
 * Wraps the Win32 ANSI registry API around one open key at a time: OpenKey closes any earlier
 * handle and keeps the new one in current_. Every read, write and delete then works on current_.
 * Reads and writes report failure by throwing ERegistryException with the value name, while
 * OpenKey, ValueExists and DeleteValue return false. With no key open, ReadString returns an empty
 * string but ReadInteger throws.
 */
#include "vcl/Registry.h"

#include "vcl/SysUtils.h"

namespace vcl {

namespace {

// Builds the message as the text, then the name in single quotes: raise("Failed to set data for",
// "Size") throws "Failed to set data for 'Size'".
[[noreturn]] void raise(const char* what, const std::string& name) {
    throw ERegistryException(std::string(what) + " '" + name + "'");
}

}  // namespace

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    // Closing first means a failed open leaves no key open at all, not the previous one.
    CloseKey();
    HKEY k = nullptr;
    LONG r = canCreate ? RegCreateKeyExA(RootKey, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr)
                       : RegOpenKeyExA(RootKey, key.c_str(), 0, KEY_ALL_ACCESS, &k);
    if (r != ERROR_SUCCESS) return false;
    current_ = k;
    return true;
}

void TRegistry::CloseKey() {
    if (current_) RegCloseKey(current_);
    current_ = nullptr;
}

bool TRegistry::ValueExists(const std::string& name) const {
    return current_ && RegQueryValueExA(current_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::string TRegistry::ReadString(const std::string& name) const {
    DWORD type = 0, size = 0;
    if (!current_ || RegQueryValueExA(current_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::string();
    if (type != REG_SZ && type != REG_EXPAND_SZ) raise("Invalid data type for", name);
    // The API is given only size bytes, so the extra zero stays past the data and the string ends
    // even when the stored value has no terminator.
    std::string s(size + 1, '\0');
    DWORD got = size;
    if (RegQueryValueExA(current_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(s.data()), &got) !=
        ERROR_SUCCESS)
        raise("Failed to get data for", name);
    // The stored size may or may not count a terminating zero.
    s.resize(got < s.size() ? got : s.size());
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

int TRegistry::ReadInteger(const std::string& name) const {
    DWORD type = 0, value = 0, size = sizeof value;
    LONG r = current_ ? RegQueryValueExA(current_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size)
                      : ERROR_INVALID_HANDLE;
    // Only a four-byte REG_DWORD is returned. A missing value, data too large for four bytes or
    // another type all throw the type error; any other failure, including no open key, throws the
    // get error. There is no default value.
    if (r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value) return int(value);
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA && r != ERROR_FILE_NOT_FOUND) raise("Failed to get data for", name);
    raise("Invalid data type for", name);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    // The length counts the terminating zero: "abc" is stored as 4 bytes.
    if (!current_ || RegSetValueExA(current_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    DWORD(value.size() + 1)) != ERROR_SUCCESS)
        raise("Failed to set data for", name);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
    // The int's bits are stored unchanged, so -1 is stored as 0xFFFFFFFF and ReadInteger's cast
    // turns it back into -1.
    DWORD v = DWORD(value);
    if (!current_ || RegSetValueExA(current_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                                    sizeof v) != ERROR_SUCCESS)
        raise("Failed to set data for", name);
}

bool TRegistry::DeleteValue(const std::string& name) {
    return current_ && RegDeleteValueA(current_, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace vcl
