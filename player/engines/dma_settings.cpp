/*
 * Reads and sets the IDE DMA switches in the registry, choosing the layout by OS code. On the 9x
 * family the SCSI enumeration's DMACurrentlyUsed values are read first, and the numbered hdc
 * controllers' IDEDMADRIVE0/1 values only when one reports off. On 2000 and XP the numbered IDE
 * class channels' timing modes and user-allowed masks decide. Enabling writes exactly the values
 * these checks look for, and every key a function opens is closed before it returns.
 */
#include "dma_settings.h"

#include <windows.h>

#include <cstdio>

#include "os_version.h"

namespace {

// Through a 4-byte buffer into a zeroed integer, so a one-byte binary 01 and
// a DWORD 1 read alike; missing or longer values count as missing.
bool readSmallValue(HKEY key, const char* name, uint32_t* value) {
    DWORD data = 0;
    // The four bytes given here are the limit the query checks against, so a longer value fails
    // the query rather than being cut.
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS)
        return false;
    *value = data;
    return true;
}

// A missing value reads as 0, which timingDecides treats as saying nothing and which never equals
// the all-ones allowed mask.
uint32_t valueOrZero(HKEY key, const char* name) {
    uint32_t value = 0;
    return readSmallValue(key, name, &value) ? value : 0;
}

// Channels and controllers are numbered from 0001 upward.
bool openNumbered(HKEY parent, unsigned number, HKEY* out) {
    // "%04X" gives upper-case hex, so 1 opens "0001" and 10 opens "000A"; callers stop at the
    // first number that does not open, so a gap ends the scan.
    char name[16];
    std::snprintf(name, sizeof name, "%04X", number);
    return RegOpenKeyA(parent, name, out) == ERROR_SUCCESS;
}

// allOn also covers an enumeration where no instance holds DMACurrentlyUsed, or one with no
// devices at all; noKey only means the SCSI key itself did not open.
enum class ScsiDma { allOn, someOff, noKey };

ScsiDma scsiDevicesDma() {
    HKEY scsi;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, DMA_9X_SCSI_KEY, &scsi) != ERROR_SUCCESS) return ScsiDma::noKey;
    bool allUseDma = true;
    char deviceName[256];
    // The allUseDma test ends the device scan once an instance reports off, since the inner break
    // leaves only the instance loop; keys that do not open are skipped.
    for (DWORD i = 0; allUseDma && RegEnumKeyA(scsi, i, deviceName, sizeof deviceName) == ERROR_SUCCESS; ++i) {
        HKEY device;
        if (RegOpenKeyA(scsi, deviceName, &device) != ERROR_SUCCESS) continue;
        char instanceName[256];
        for (DWORD j = 0; RegEnumKeyA(device, j, instanceName, sizeof instanceName) == ERROR_SUCCESS; ++j) {
            HKEY instance;
            if (RegOpenKeyA(device, instanceName, &instance) != ERROR_SUCCESS) continue;
            uint32_t used = 0;
            bool present = readSmallValue(instance, "DMACurrentlyUsed", &used);
            RegCloseKey(instance);
            if (present && used != 1) {
                allUseDma = false;
                break;
            }
        }
        RegCloseKey(device);
    }
    RegCloseKey(scsi);
    return allUseDma ? ScsiDma::allOn : ScsiDma::someOff;
}

bool dmaEnabled9x() {
    // Without the device enumeration there is nothing to judge by; the
    // controllers are read only when a device reports DMA off.
    ScsiDma devices = scsiDevicesDma();
    if (devices != ScsiDma::someOff) return devices == ScsiDma::allOn;
    HKEY hdc;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, DMA_9X_HDC_KEY, &hdc) != ERROR_SUCCESS) return false;
    bool result = true;
    HKEY controller;
    // Every numbered controller must hold both drive values, each equal to 1. With no controller
    // 0001 the loop never runs and the answer stays true.
    for (unsigned n = 1; openNumbered(hdc, n, &controller); ++n) {
        uint32_t drive0 = 0, drive1 = 0;
        bool has0 = readSmallValue(controller, "IDEDMADRIVE0", &drive0);
        bool has1 = readSmallValue(controller, "IDEDMADRIVE1", &drive1);
        RegCloseKey(controller);
        if (!(has0 && has1 && drive0 == 1 && drive1 == 1)) {
            result = false;
            break;
        }
    }
    RegCloseKey(hdc);
    return result;
}

// A timing mode of 0 or from 0xFFF up says nothing about the channel.
bool timingDecides(uint32_t mode) { return mode != 0 && mode < 0xFFF; }

bool dmaEnabledNt() {
    HKEY ideClass;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, DMA_NT_IDE_CLASS_KEY, &ideClass) != ERROR_SUCCESS) return false;
    bool result = true;
    HKEY channel;
    // The first channel whose master or slave mode decides settles the answer, and both of its
    // masks must then be all ones; if no channel decides, the answer is true.
    for (unsigned n = 1; openNumbered(ideClass, n, &channel); ++n) {
        uint32_t master = valueOrZero(channel, "MasterDeviceTimingMode");
        uint32_t slave = valueOrZero(channel, "SlaveDeviceTimingMode");
        uint32_t masterAllowed = valueOrZero(channel, "UserMasterDeviceTimingModeAllowed");
        uint32_t slaveAllowed = valueOrZero(channel, "UserSlaveDeviceTimingModeAllowed");
        RegCloseKey(channel);
        if (timingDecides(master) || timingDecides(slave)) {
            result = masterAllowed == 0xFFFFFFFFu && slaveAllowed == 0xFFFFFFFFu;
            break;
        }
    }
    RegCloseKey(ideClass);
    return result;
}

void enableDma9x() {
    HKEY hdc;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, DMA_9X_HDC_KEY, &hdc) != ERROR_SUCCESS) return;
    // One byte 01, which readSmallValue reads back as 1; the SCSI values are not touched, so
    // dmaEnabled9x then passes through the controllers. Failed writes go unreported.
    const BYTE on = 0x01;
    HKEY controller;
    for (unsigned n = 1; openNumbered(hdc, n, &controller); ++n) {
        RegSetValueExA(controller, "IDEDMADRIVE0", 0, REG_BINARY, &on, 1);
        RegSetValueExA(controller, "IDEDMADRIVE1", 0, REG_BINARY, &on, 1);
        RegCloseKey(controller);
    }
    RegCloseKey(hdc);
}

void enableDmaNt() {
    HKEY ideClass;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, DMA_NT_IDE_CLASS_KEY, &ideClass) != ERROR_SUCCESS) return;
    // The all-ones value dmaEnabledNt requires of both masks; timing modes are left as they are.
    const DWORD allowed = 0xFFFFFFFFu;
    HKEY channel;
    for (unsigned n = 1; openNumbered(ideClass, n, &channel); ++n) {
        RegSetValueExA(channel, "UserMasterDeviceTimingModeAllowed", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&allowed), sizeof allowed);
        RegSetValueExA(channel, "UserSlaveDeviceTimingModeAllowed", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&allowed), sizeof allowed);
        RegCloseKey(channel);
    }
    RegCloseKey(ideClass);
}

bool is9x(int32_t osCode) { return osCode == OS_WIN95 || osCode == OS_WIN98 || osCode == OS_WINME; }
bool is2000OrXp(int32_t osCode) { return osCode == OS_WIN2000 || osCode == OS_WINXP; }

}  // namespace

bool dmaEnabledFor(int32_t osCode) {
    if (is9x(osCode)) return dmaEnabled9x();
    if (is2000OrXp(osCode)) return dmaEnabledNt();
    return true;
}

void enableDmaFor(int32_t osCode) {
    if (is9x(osCode))
        enableDma9x();
    else if (is2000OrXp(osCode))
        enableDmaNt();
}
