/*
 * Declares the singleton implementation of SystemUtilities; init fills the two cached OS fields
 * that the DMA, region and OS methods then read.
 */
#pragma once

#include "../framework/component_kinds.h"
#include "system_utilities.h"

class SystemUtilitiesImpl final : public SingletonComponent<SystemUtilities, SystemUtilitiesImpl> {
public:
    bool init() override;
    bool registerFilters() override;
    bool unregisterFilters() override;
    bool isDmaEnabled() override;
    void enableDma(bool enable) override;
    bool reboot() override;
    bool changeRegion(HWND owner, char driveLetter) override;
    bool getOs(int32_t* os) override;
    uint32_t getDirectXVersion() override;

private:
    /* Both fields stay 0 until init runs. */
    int32_t osCode_ = 0;
    uint32_t platformId_ = 0;
};
