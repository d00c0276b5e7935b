/* The smallest package: an entry point and nothing else, no run-time
   library, so that hundreds of copies stay small and load fast. */
#include <windows.h>

__declspec(dllexport) void WINAPI Nx_ConnectPackage(const void* table) { (void)table; }

BOOL WINAPI tinyEntry(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    (void)module;
    (void)reason;
    (void)reserved;
    return TRUE;
}
