// The installed DirectX version, from what its libraries offer.
#pragma once

#include <windows.h>

#include <cstdint>

// 0x801 when every probe passes; the code of the first one that fails else.
// COM must be initialised on the calling thread. Every library loaded is
// unloaded again, and every object obtained released, before it returns.
uint32_t probeDirectXVersion();

// The system calls the probe makes. Tests replace them, as they replace the
// version query; null restores the system's own.
struct DirectXSystem {
    HMODULE (*loadLibrary)(const char* name);
    FARPROC (*findExport)(HMODULE library, const char* name);
    void (*freeLibrary)(HMODULE library);
    HRESULT (*createInstance)(REFCLSID classId, REFIID interfaceId, void** object);
};
void setDirectXSystem(const DirectXSystem* system);
