// The multi-language engine: gives every localized string its translation
// from a language file, and completes the file with the keys it lacks.
#pragma once

#include "../framework/component_kinds.h"
#include "../framework/player_components.h"

class MultiLanguageEngineImpl final : public SingletonComponent<MultiLanguageEngine, MultiLanguageEngineImpl> {
public:
    ~MultiLanguageEngineImpl();
    bool init() override;
    void setLanguageFile(const char* path) override;
    void applyLanguage() override;
    void addListener(LanguageListener* listener) override;
    void removeListener(LanguageListener* listener) override;

private:
    void synchroniseStrings();

    SettingsStore* store_ = nullptr;
    LanguageListener* listeners_ = nullptr;
};
