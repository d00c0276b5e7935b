/*
 * Keeps the volume and the last folder under a registry key through a settings store that load
 * creates. Until load runs, or if the store cannot be created, the setters change only the
 * in-memory values. Each setter writes to the store only when its value changes.
 */
#include "player_settings.h"

#include "../../player/framework/player_components.h"
#include "core/key_actions.h"
#include "ui_package.h"

namespace {
constexpr const char* SETTINGS_KEY = "Software\\Quintaro\\Player";
}

PlayerSettings::~PlayerSettings() {
    if (store_) store_->release();
}

void PlayerSettings::load() {
    store_ = static_cast<SettingsStore*>(playerServices().createComponent(COMPONENT_ID_SETTINGS_STORE));
    if (!store_) return;
    store_->open(SETTINGS_MODE_REGISTRY, SETTINGS_KEY);
    int32_t volume = VOLUME_MAX;
    // A failed read or a value outside 0..VOLUME_MAX leaves the default of 250.
    if (store_->readInt("Volume", &volume) && volume >= 0 && volume <= VOLUME_MAX) volume_ = volume;
    char folder[SETTINGS_FIELD_SIZE];
    if (store_->readString("LastFolder", folder)) lastFolder_ = folder;
}

void PlayerSettings::setVolume(int volume) {
    if (volume == volume_) return;
    volume_ = volume;
    if (store_) store_->writeInt("Volume", volume);
}

void PlayerSettings::setLastFolder(const std::string& folder) {
    // The store holds a field of 260 bytes: a longer folder is not kept.
    if (folder.empty() || folder == lastFolder_ || folder.size() >= SETTINGS_FIELD_SIZE) return;
    lastFolder_ = folder;
    if (store_) store_->writeString("LastFolder", folder.c_str());
}
