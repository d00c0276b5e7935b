// TRegistry: one open key at a time below a root key. Reads of a value of
// the wrong type and failed writes raise ERegistryException; opening a key
// and deleting a value report their success instead.
#pragma once

#include <windows.h>

#include <string>

#include "vcl/Classes.h"

namespace vcl {

class TRegistry : public TObject {
public:
    TRegistry() = default;
    ~TRegistry() override { CloseKey(); }
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey = HKEY_CURRENT_USER;

    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();
    bool ValueExists(const std::string& name) const;

    // A missing value reads as an empty string; a value that is not a string raises.
    std::string ReadString(const std::string& name) const;
    // Only a 32-bit number can be read; anything else, or nothing, raises.
    int ReadInteger(const std::string& name) const;
    bool ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int value);
    void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }
    bool DeleteValue(const std::string& name);

private:
    HKEY current_ = nullptr;
};

}  // namespace vcl
