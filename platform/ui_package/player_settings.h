// What the player keeps between runs, through the player's settings store:
// the volume and the folder a file was last opened from.
#pragma once

#include <string>

class SettingsStore;

class PlayerSettings {
public:
    ~PlayerSettings();
    void load();
    int volume() const { return volume_; }
    void setVolume(int volume);
    const std::string& lastFolder() const { return lastFolder_; }
    void setLastFolder(const std::string& folder);

private:
    SettingsStore* store_ = nullptr;
    int volume_ = 250;
    std::string lastFolder_;
};
