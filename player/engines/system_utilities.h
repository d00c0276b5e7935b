// The player's dealings with the operating system, offered to the packages
// as the singleton COMPONENT_ID_SYSTEM_UTILITIES. Slot order is fixed.
#pragma once

#include <windows.h>

#include "../framework/component.h"

class SystemUtilities : public Component {
public:
    virtual bool registerFilters() = 0;
    virtual bool unregisterFilters() = 0;
    virtual bool isDmaEnabled() = 0;
    virtual void enableDma(bool enable) = 0;
    virtual bool reboot() = 0;
    virtual bool changeRegion(HWND owner, char driveLetter) = 0;
    // os may be null; true on the Windows 9x family.
    virtual bool getOs(int32_t* os) = 0;
    // Major version in the high byte, minor in the low one; 0 without DirectDraw.
    virtual uint32_t getDirectXVersion() = 0;

protected:
    ~SystemUtilities() = default;
};

// Where the component takes the version information and sends the restart
// request. Tests replace both; null restores the system's.
using VersionQuery = BOOL (*)(OSVERSIONINFOA* info);
using RestartRequest = BOOL (*)(UINT flags, DWORD reason);
void setVersionQuery(VersionQuery query);
void setRestartRequest(RestartRequest request);
