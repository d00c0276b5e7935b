/*
 * Provides the system utilities component on top of two replaceable functions, one for the version
 * query and one for the restart request. init queries the OS version once and caches an OS code
 * and the platform id. isDmaEnabled, enableDma, changeRegion and getOs work from those cached
 * values, so init has to run before them. Filter registration, DMA, region and DirectX work are
 * handed to helper functions.
 */
#include "system_utilities.h"

#include "../framework/component_kinds.h"
#include "../framework/nx_frame.h"
#include "directx_version.h"
#include "dma_settings.h"
#include "filter_libraries.h"
#include "os_version.h"
#include "region_change.h"
#include "system_utilities_impl.h"

namespace {

BOOL systemVersion(OSVERSIONINFOA* info) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return GetVersionExA(info);
#pragma GCC diagnostic pop
}

BOOL systemRestart(UINT flags, DWORD reason) { return ExitWindowsEx(flags, reason); }

VersionQuery versionQuery = systemVersion;
RestartRequest restartRequest = systemRestart;

}  // namespace

// Null puts the system function back, so init and reboot never call through a null pointer.
void setVersionQuery(VersionQuery query) { versionQuery = query ? query : systemVersion; }
void setRestartRequest(RestartRequest request) { restartRequest = request ? request : systemRestart; }

bool SystemUtilitiesImpl::init() {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    // A failing query zeroes the whole struct, so the OS code is derived from version 0.0 on
    // platform 0. init still reports success.
    if (!versionQuery(&info)) info = OSVERSIONINFOA{};
    osCode_ = osCodeFor(info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId);
    platformId_ = info.dwPlatformId;
    return true;
}

bool SystemUtilitiesImpl::registerFilters() {
    // The result of callFilterLibraries is not looked at, so both registration methods always
    // return true.
    callFilterLibraries(getProgramDir(), "DllRegisterServer");
    return true;
}

bool SystemUtilitiesImpl::unregisterFilters() {
    callFilterLibraries(getProgramDir(), "DllUnregisterServer");
    return true;
}

bool SystemUtilitiesImpl::isDmaEnabled() { return dmaEnabledFor(osCode_); }

void SystemUtilitiesImpl::enableDma(bool enable) {
    // enableDma(false) writes nothing.
    if (enable) enableDmaFor(osCode_);
}

bool SystemUtilitiesImpl::reboot() {
    // On the NT platform the shutdown privilege is turned on before the restart. If the token
    // cannot be opened, the adjustment is skipped and the request is still sent. The results of
    // the lookup and the adjustment are not checked.
    if (platformId_ == PLATFORM_NT) {
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
            TOKEN_PRIVILEGES privileges = {};
            privileges.PrivilegeCount = 1;
            privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
            CloseHandle(token);
        }
    }
    // Reports whether the restart request function returned nonzero.
    return restartRequest(EWX_REBOOT, 0) != 0;
}

bool SystemUtilitiesImpl::changeRegion(HWND owner, char driveLetter) {
    return changeDriveRegion(owner, driveLetter, platformId_, getProgramDir());
}

bool SystemUtilitiesImpl::getOs(int32_t* os) {
    if (os) *os = osCode_;
    // Answers on the platform id alone, whether or not os is null.
    return platformId_ == PLATFORM_WIN9X;
}

uint32_t SystemUtilitiesImpl::getDirectXVersion() { return probeDirectXVersion(); }
