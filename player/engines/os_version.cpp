/*
 * Maps a major and minor version to an OS code; the platform matters only at version 4.0, where it
 * separates Windows 95 from NT 4.
 */
#include "os_version.h"

int32_t osCodeFor(uint32_t major, uint32_t minor, uint32_t platform) {
    if (major == 3) return OS_NT3;
    if (major == 4) {
        if (minor == 0) return platform == PLATFORM_WIN9X ? OS_WIN95 : OS_NT4;
        if (minor == 10) return OS_WIN98;
        if (minor == 90) return OS_WINME;
        return OS_OTHER;
    }
    if (major == 5 && minor == 0) return OS_WIN2000;
    if (major == 5 && minor == 1) return OS_WINXP;
    return OS_OTHER;
}
