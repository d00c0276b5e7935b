// The settings store over an INI file or a key under HKEY_CURRENT_USER.
#pragma once

#include "../framework/component_kinds.h"
#include "../framework/player_components.h"

// What an INI read gives back for a key that is not there.
#define SETTINGS_MISSING_MARK "!%$DefaultError$%!"

class SettingsStoreImpl final : public OwnedComponent<SettingsStore, SettingsStoreImpl> {
public:
    bool init() override { return true; }
    bool readInt(const char* key, int32_t* value) override;
    bool readString(const char* key, char* out) override;
    int32_t writeInt(const char* key, int32_t value) override;
    int32_t writeString(const char* key, const char* text) override;
    void open(unsigned char mode, const char* path) override;
    void setSection(const char* section) override;

private:
    bool registryMode() const { return mode_ != SETTINGS_MODE_INI; }

    // An empty path or section stands for one that did not fit: nothing is read or written.
    char path_[SETTINGS_FIELD_SIZE] = {};
    char section_[SETTINGS_FIELD_SIZE] = {};
    unsigned char mode_ = SETTINGS_MODE_INI;
};
