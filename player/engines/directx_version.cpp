/*
 * Works out a version code by trying a fixed chain of interfaces, exports and libraries and
 * returning the code tied to the first step that fails, or 0 when DirectDraw cannot be loaded or
 * created. All library loading, export lookup, freeing and COM creation go through the
 * DirectXSystem table that calls points to. setDirectXSystem can swap in other functions, and a
 * null argument restores the system ones. probeDirectXVersion keeps DDRAW.DLL loaded for the whole
 * probe, while probeWithDirectDraw creates one DirectDraw object and releases everything it
 * obtained before returning.
 */
#include "directx_version.h"

#include <windows.h>
#include <ddraw.h>

namespace {

constexpr GUID IID_DirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
constexpr GUID IID_DirectDrawSurface3 = {0xDA044E00, 0x69B2, 0x11D0, {0xA1, 0xD5, 0x00, 0xAA, 0x00, 0xB8, 0xDF, 0xBB}};
constexpr GUID IID_DirectDrawSurface4 = {0x0B2B8630, 0xAD35, 0x11D0, {0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
constexpr GUID IID_DirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
constexpr GUID CLSID_DirectMusicObject = {0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
constexpr GUID IID_DirectMusicInterface = {
    0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(DDSURFACEDESC) == 108, "the version-1 surface description");
#endif

using DirectDrawCreateFn = HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*);
using DirectDrawCreateExFn = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);

HMODULE systemLoad(const char* name) { return LoadLibraryA(name); }
FARPROC systemExport(HMODULE library, const char* name) { return GetProcAddress(library, name); }
void systemFree(HMODULE library) { FreeLibrary(library); }
HRESULT systemCreate(REFCLSID classId, REFIID interfaceId, void** object) {
    return CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, interfaceId, object);
}
// These are the real system calls, used unless setDirectXSystem installs another table.
const DirectXSystem systemCalls = {systemLoad, systemExport, systemFree, systemCreate};
const DirectXSystem* calls = &systemCalls;

template <class Fn>
Fn exportOf(HMODULE library, const char* name) {
    // The export is cast through void* to the wanted function type; a null from findExport stays
    // null, and callers check for it.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(calls->findExport(library, name)));
}

template <class T>
void releaseOnce(T*& object) {
    // The pointer is cleared after the release, so the final cleanup in probeWithDirectDraw can be
    // called again on objects already released.
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// Reports only whether the library loads: it is freed at once and nothing is looked up in it.
bool libraryLoads(const char* name) {
    HMODULE library = calls->loadLibrary(name);
    if (!library) return false;
    calls->freeLibrary(library);
    return true;
}

// The probes that need DirectDraw, with its objects released on every road.
uint32_t probeWithDirectDraw(HMODULE ddraw) {
    auto create = exportOf<DirectDrawCreateFn>(ddraw, "DirectDrawCreate");
    if (!create) return 0;
    IDirectDraw* draw = nullptr;
    if (FAILED(create(nullptr, &draw, nullptr)) || !draw) return 0;
    uint32_t version = 0;
    IUnknown* draw2 = nullptr;
    IDirectDrawSurface* surface = nullptr;
    IUnknown* surface3 = nullptr;
    IUnknown* surface4 = nullptr;
    IUnknown* music = nullptr;
    IUnknown* draw7 = nullptr;
    // The do/while(false) lets each failed step break to the shared cleanup below, with version
    // holding that step's code.
    do {
        if (FAILED(draw->QueryInterface(IID_DirectDraw2, reinterpret_cast<void**>(&draw2)))) {
            version = 0x100;
            break;
        }
        releaseOnce(draw2);
        // DINPUT.DLL must load and export DirectInputCreateA; it is freed before the next step
        // either way.
        HMODULE dinput = calls->loadLibrary("DINPUT.DLL");
        bool inputFound = dinput && calls->findExport(dinput, "DirectInputCreateA");
        if (dinput) calls->freeLibrary(dinput);
        if (!inputFound) {
            version = 0x200;
            break;
        }
        // A failing cooperative level or surface creation breaks with version still 0, so the
        // result is 0 even though DirectDraw was created.
        if (FAILED(draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL))) break;
        DDSURFACEDESC description = {};
        description.dwSize = sizeof description;
        description.dwFlags = DDSD_CAPS;
        description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (FAILED(draw->CreateSurface(&description, &surface, nullptr)) || !surface) break;
        if (FAILED(surface->QueryInterface(IID_DirectDrawSurface3, reinterpret_cast<void**>(&surface3)))) {
            version = 0x300;
            break;
        }
        releaseOnce(surface3);
        if (FAILED(surface->QueryInterface(IID_DirectDrawSurface4, reinterpret_cast<void**>(&surface4)))) {
            version = 0x500;
            break;
        }
        releaseOnce(surface4);
        // The primary surface is released before the COM creation step, so no surface is held
        // while the remaining probes run.
        releaseOnce(surface);
        if (FAILED(calls->createInstance(CLSID_DirectMusicObject, IID_DirectMusicInterface,
                                         reinterpret_cast<void**>(&music)))) {
            version = 0x600;
            break;
        }
        releaseOnce(music);
        auto createEx = exportOf<DirectDrawCreateExFn>(ddraw, "DirectDrawCreateEx");
        // createEx comes from the same DDRAW.DLL, and a missing export counts the same as a failed
        // call.
        if (!createEx || FAILED(createEx(nullptr, reinterpret_cast<void**>(&draw7), IID_DirectDraw7, nullptr))) {
            version = 0x601;
            break;
        }
        releaseOnce(draw7);
        if (!libraryLoads("D3D8.DLL")) {
            version = 0x700;
            break;
        }
        // Example: when every step passes and D3D8.DLL loads, the result is 0x801 if dpnhpast.dll
        // also loads and 0x800 if it does not; if D3D8.DLL fails to load, the result is 0x700.
        version = libraryLoads("dpnhpast.dll") ? 0x801 : 0x800;
    } while (false);
    // Every pointer is released here whichever step broke; those already released are null and are
    // skipped.
    releaseOnce(draw7);
    releaseOnce(music);
    releaseOnce(surface4);
    releaseOnce(surface3);
    releaseOnce(surface);
    releaseOnce(draw2);
    draw->Release();
    return version;
}

}  // namespace

uint32_t probeDirectXVersion() {
    // DDRAW.DLL stays loaded until the probe returns, because create and createEx point into it.
    HMODULE ddraw = calls->loadLibrary("DDRAW.DLL");
    if (!ddraw) return 0;
    uint32_t version = probeWithDirectDraw(ddraw);
    calls->freeLibrary(ddraw);
    return version;
}

// A null system restores the built-in calls; calls is a single global pointer, so every later
// probe uses the table set here.
void setDirectXSystem(const DirectXSystem* system) { calls = system ? system : &systemCalls; }
