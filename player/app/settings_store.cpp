/*
 * Stores integer and string settings either as values of a key under HKEY_CURRENT_USER or as
 * entries of a section in an INI file; the mode given to open picks which. open sets the path and
 * mode and resets the section to Default. setSection changes only the section, which only the INI
 * calls use. Every read and write opens the key or file again, so no handle is kept between calls.
 * A path or section that did not fit its field is left empty, and the calls then return at once
 * without touching storage.
 */
#include "settings_store.h"

#include <cstdio>
#include <cstring>

#include "../framework/stored_string.h"

namespace {

// Room for the quoted text. A string of up to 4093 characters fits with its two quotes and the
// zero; writeString refuses a longer one.
constexpr size_t INI_WRITE_BUFFER_SIZE = 4096;

// Copies text into a field; one that does not fit leaves the field empty,
// since a cut path or section would name another file or section.
void copyField(char (&field)[SETTINGS_FIELD_SIZE], const char* text) {
    // A null text counts as empty, so the field becomes an empty string.
    size_t length = text ? std::strlen(text) : 0;
    // Example: with a field of N bytes, a text of N-1 characters fits with its zero, while a text
    // of N characters empties the field.
    if (length >= SETTINGS_FIELD_SIZE) {
        field[0] = '\0';
        return;
    }
    std::memcpy(field, text ? text : "", length + 1);
}

}  // namespace

void SettingsStoreImpl::open(unsigned char mode, const char* path) {
    copyField(path_, path);
    // Every open starts again at the Default section, so a setSection made before open is lost.
    copyField(section_, "Default");
    mode_ = mode;
}

void SettingsStoreImpl::setSection(const char* section) { copyField(section_, section); }

bool SettingsStoreImpl::readInt(const char* key, int32_t* value) {
    // Registry mode reads the value straight into *value with room for four bytes, and returns
    // whether the query succeeded; a missing key or path gives false.
    if (registryMode()) {
        HKEY handle;
        if (!path_[0] || RegOpenKeyExA(HKEY_CURRENT_USER, path_, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
            return false;
        DWORD size = sizeof(int32_t);
        LONG result = RegQueryValueExA(handle, key, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(handle);
        return result == ERROR_SUCCESS;
    }
    // In INI mode a missing path or section returns true with *value untouched. Otherwise *value
    // is both the default given to GetPrivateProfileIntA and the result, so a missing key keeps
    // the caller's value and still returns true.
    if (!path_[0] || !section_[0]) return true;
    *value = static_cast<int32_t>(GetPrivateProfileIntA(section_, key, *value, path_));
    return true;
}

bool SettingsStoreImpl::readString(const char* key, char* out) {
    // out is cleared first so that every failing road leaves it empty; out must hold
    // SETTINGS_FIELD_SIZE bytes.
    out[0] = '\0';
    if (registryMode()) {
        HKEY handle;
        if (!path_[0] || RegOpenKeyExA(HKEY_CURRENT_USER, path_, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
            return false;
        DWORD size = SETTINGS_FIELD_SIZE;
        LONG result = RegQueryValueExA(handle, key, nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size);
        RegCloseKey(handle);
        if (result != ERROR_SUCCESS) {
            out[0] = '\0';
            return false;
        }
        // A value stored without its zero is terminated here; one that
        // fills the whole buffer without a zero does not fit.
        return terminateStoredString(out, size, SETTINGS_FIELD_SIZE);
    }
    if (!path_[0] || !section_[0]) return false;
    // Using the missing mark as the default tells a missing key apart from a key set to an empty
    // string; a key whose stored text equals the mark also reads as missing.
    GetPrivateProfileStringA(section_, key, SETTINGS_MISSING_MARK, out, SETTINGS_FIELD_SIZE, path_);
    out[SETTINGS_FIELD_SIZE - 1] = '\0';
    if (std::strcmp(out, SETTINGS_MISSING_MARK) == 0) {
        out[0] = '\0';
        return false;
    }
    return true;
}

// In registry mode the result is a Win32 code, ERROR_SUCCESS on success. In INI mode it is nonzero
// on success and 0 on failure or when the path or section is empty, so the meaning of 0 depends on
// the mode.
int32_t SettingsStoreImpl::writeInt(const char* key, int32_t value) {
    if (registryMode()) {
        if (!path_[0]) return ERROR_INVALID_PARAMETER;
        HKEY handle;
        LONG result = RegCreateKeyA(HKEY_CURRENT_USER, path_, &handle);
        if (result != ERROR_SUCCESS) return result;
        RegSetValueExA(handle, key, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        return RegCloseKey(handle);
    }
    if (!path_[0] || !section_[0]) return 0;
    // Sixteen bytes hold any int32 in decimal: at most eleven characters, as in -2147483648, plus
    // the zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return WritePrivateProfileStringA(section_, key, text, path_);
}

int32_t SettingsStoreImpl::writeString(const char* key, const char* text) {
    if (registryMode()) {
        if (!path_[0]) return ERROR_INVALID_PARAMETER;
        HKEY handle;
        LONG result = RegCreateKeyA(HKEY_CURRENT_USER, path_, &handle);
        if (result != ERROR_SUCCESS) return result;
        RegSetValueExA(handle, key, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1));
        return RegCloseKey(handle);
    }
    if (!path_[0] || !section_[0]) return 0;
    // A line break would end the value in the file and begin another key.
    if (std::strpbrk(text, "\r\n")) return 0;
    // Quoted, so that leading and trailing blanks survive the reader.
    char quoted[INI_WRITE_BUFFER_SIZE];
    // Example: the text hello followed by a blank is written with a quote on each side, so the
    // blank is kept.
    int length = std::snprintf(quoted, sizeof quoted, "\"%s\"", text);
    if (length < 0 || length >= static_cast<int>(sizeof quoted)) return 0;
    return WritePrivateProfileStringA(section_, key, quoted, path_);
}
