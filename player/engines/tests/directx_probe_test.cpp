// The DirectX probe on stand-in system calls: the order of its probes, the
// code of each first failure, and every library and object given back on
// every road. The stand-in DirectDraw objects answer only what the probe asks.
#include <windows.h>
#include <ddraw.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../directx_version.h"
#include "test_support.h"

namespace {

const GUID draw2Id = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const GUID surface3Id = {0xDA044E00, 0x69B2, 0x11D0, {0xA1, 0xD5, 0x00, 0xAA, 0x00, 0xB8, 0xDF, 0xBB}};
const GUID surface4Id = {0x0B2B8630, 0xAD35, 0x11D0, {0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const GUID draw7Id = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const GUID musicClassId = {0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
const GUID musicId = {0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};

// What the probe did, and the step that is to fail.
struct Record {
    // The name of the one step that answers as failing; every other step passes.
    std::string failing;
    std::vector<std::string> log;
    std::map<std::string, int> open;  // library: loads less frees
    // Every Counted constructor adds one and every destructor takes one away. A nonzero count
    // after a probe means some reference was never released.
    int liveObjects = 0;
} record;

// The step is logged before it is judged, so the failing step is the last probe entry in the log.
bool passes(const std::string& step) {
    record.log.push_back(step);
    return step != record.failing;
}

// The count starts at one, which is the reference a create call hands out. The Release that brings
// the count to zero deletes the object. The base QueryInterface nulls the output and answers
// E_NOINTERFACE.
template <class Interface>
class Counted : public Interface {
public:
    Counted() { ++record.liveObjects; }
    virtual ~Counted() { --record.liveObjects; }
    STDMETHOD(QueryInterface)(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++references_; }
    STDMETHOD_(ULONG, Release)() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

private:
    ULONG references_ = 1;
};

using Plain = Counted<IUnknown>;

// An interface handed out when its step passes.
HRESULT offer(const std::string& step, void** object) {
    *object = passes(step) ? static_cast<IUnknown*>(new Plain) : nullptr;
    // A passing step hands out a new Plain holding one reference, which the probe has to Release.
    // A failing step gives null and E_NOINTERFACE.
    return *object ? S_OK : E_NOINTERFACE;
}

// Only QueryInterface is answered; every other surface method returns E_NOTIMPL.
class Surface final : public Counted<IDirectDrawSurface> {
public:
    STDMETHOD(QueryInterface)(REFIID id, void** object) override {
        if (id == surface3Id) return offer("IDirectDrawSurface3", object);
        if (id == surface4Id) return offer("IDirectDrawSurface4", object);
        // Any id other than the two surface ids counts as a test failure.
        ADD_FAILURE() << "an interface the probe does not ask for";
        return E_NOINTERFACE;
    }
    STDMETHOD(AddAttachedSurface)(LPDIRECTDRAWSURFACE lpDDSAttachedSurface) override { return E_NOTIMPL; }
    STDMETHOD(AddOverlayDirtyRect)(LPRECT lpRect) override { return E_NOTIMPL; }
    STDMETHOD(Blt)
    (LPRECT lpDestRect, LPDIRECTDRAWSURFACE lpDDSrcSurface, LPRECT lpSrcRect, DWORD dwFlags,
     LPDDBLTFX lpDDBltFx) override {
        return E_NOTIMPL;
    }
    STDMETHOD(BltBatch)(LPDDBLTBATCH lpDDBltBatch, DWORD dwCount, DWORD dwFlags) override { return E_NOTIMPL; }
    STDMETHOD(BltFast)
    (DWORD dwX, DWORD dwY, LPDIRECTDRAWSURFACE lpDDSrcSurface, LPRECT lpSrcRect, DWORD dwTrans) override {
        return E_NOTIMPL;
    }
    STDMETHOD(DeleteAttachedSurface)(DWORD dwFlags, LPDIRECTDRAWSURFACE lpDDSAttachedSurface) override {
        return E_NOTIMPL;
    }
    STDMETHOD(EnumAttachedSurfaces)(LPVOID lpContext, LPDDENUMSURFACESCALLBACK lpEnumSurfacesCallback) override {
        return E_NOTIMPL;
    }
    STDMETHOD(EnumOverlayZOrders)(DWORD dwFlags, LPVOID lpContext, LPDDENUMSURFACESCALLBACK lpfnCallback) override {
        return E_NOTIMPL;
    }
    STDMETHOD(Flip)(LPDIRECTDRAWSURFACE lpDDSurfaceTargetOverride, DWORD dwFlags) override { return E_NOTIMPL; }
    STDMETHOD(GetAttachedSurface)(LPDDSCAPS lpDDSCaps, LPDIRECTDRAWSURFACE* lplpDDAttachedSurface) override {
        return E_NOTIMPL;
    }
    STDMETHOD(GetBltStatus)(DWORD dwFlags) override { return E_NOTIMPL; }
    STDMETHOD(GetCaps)(LPDDSCAPS lpDDSCaps) override { return E_NOTIMPL; }
    STDMETHOD(GetClipper)(LPDIRECTDRAWCLIPPER* lplpDDClipper) override { return E_NOTIMPL; }
    STDMETHOD(GetColorKey)(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) override { return E_NOTIMPL; }
    STDMETHOD(GetDC)(HDC* lphDC) override { return E_NOTIMPL; }
    STDMETHOD(GetFlipStatus)(DWORD dwFlags) override { return E_NOTIMPL; }
    STDMETHOD(GetOverlayPosition)(LPLONG lplX, LPLONG lplY) override { return E_NOTIMPL; }
    STDMETHOD(GetPalette)(LPDIRECTDRAWPALETTE* lplpDDPalette) override { return E_NOTIMPL; }
    STDMETHOD(GetPixelFormat)(LPDDPIXELFORMAT lpDDPixelFormat) override { return E_NOTIMPL; }
    STDMETHOD(GetSurfaceDesc)(LPDDSURFACEDESC lpDDSurfaceDesc) override { return E_NOTIMPL; }
    STDMETHOD(Initialize)(LPDIRECTDRAW lpDD, LPDDSURFACEDESC lpDDSurfaceDesc) override { return E_NOTIMPL; }
    STDMETHOD(IsLost)() override { return E_NOTIMPL; }
    STDMETHOD(Lock)(LPRECT lpDestRect, LPDDSURFACEDESC lpDDSurfaceDesc, DWORD dwFlags, HANDLE hEvent) override {
        return E_NOTIMPL;
    }
    STDMETHOD(ReleaseDC)(HDC hDC) override { return E_NOTIMPL; }
    STDMETHOD(Restore)() override { return E_NOTIMPL; }
    STDMETHOD(SetClipper)(LPDIRECTDRAWCLIPPER lpDDClipper) override { return E_NOTIMPL; }
    STDMETHOD(SetColorKey)(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) override { return E_NOTIMPL; }
    STDMETHOD(SetOverlayPosition)(LONG lX, LONG lY) override { return E_NOTIMPL; }
    STDMETHOD(SetPalette)(LPDIRECTDRAWPALETTE lpDDPalette) override { return E_NOTIMPL; }
    STDMETHOD(Unlock)(LPVOID lpSurfaceData) override { return E_NOTIMPL; }
    STDMETHOD(UpdateOverlay)
    (LPRECT lpSrcRect, LPDIRECTDRAWSURFACE lpDDDestSurface, LPRECT lpDestRect, DWORD dwFlags,
     LPDDOVERLAYFX lpDDOverlayFx) override {
        return E_NOTIMPL;
    }
    STDMETHOD(UpdateOverlayDisplay)(DWORD dwFlags) override { return E_NOTIMPL; }
    STDMETHOD(UpdateOverlayZOrder)(DWORD dwFlags, LPDIRECTDRAWSURFACE lpDDSReference) override { return E_NOTIMPL; }
};

// QueryInterface accepts only draw2Id. SetCooperativeLevel expects a null window and DDSCL_NORMAL.
// CreateSurface expects a caps-only description of the primary surface and no outer object. Each
// checks its arguments before its step is logged.
class Draw final : public Counted<IDirectDraw> {
public:
    STDMETHOD(QueryInterface)(REFIID id, void** object) override {
        EXPECT_TRUE(id == draw2Id);
        return offer("IDirectDraw2", object);
    }
    STDMETHOD(SetCooperativeLevel)(HWND window, DWORD flags) override {
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(flags, DWORD(DDSCL_NORMAL));
        return passes("SetCooperativeLevel") ? S_OK : DDERR_GENERIC;
    }
    STDMETHOD(CreateSurface)(LPDDSURFACEDESC description, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) override {
        EXPECT_EQ(description->dwSize, sizeof(DDSURFACEDESC));
        EXPECT_EQ(description->dwFlags, DWORD(DDSD_CAPS));
        EXPECT_EQ(description->ddsCaps.dwCaps, DWORD(DDSCAPS_PRIMARYSURFACE));
        EXPECT_EQ(outer, nullptr);
        *surface = passes("CreateSurface") ? new Surface : nullptr;
        // On a passing step the new Surface's single reference belongs to the probe.
        return *surface ? S_OK : DDERR_GENERIC;
    }
    STDMETHOD(Compact)() override { return E_NOTIMPL; }
    STDMETHOD(CreateClipper)(DWORD dwFlags, LPDIRECTDRAWCLIPPER* lplpDDClipper, IUnknown* pUnkOuter) override {
        return E_NOTIMPL;
    }
    STDMETHOD(CreatePalette)
    (DWORD dwFlags, LPPALETTEENTRY lpColorTable, LPDIRECTDRAWPALETTE* lplpDDPalette, IUnknown* pUnkOuter) override {
        return E_NOTIMPL;
    }
    STDMETHOD(DuplicateSurface)(LPDIRECTDRAWSURFACE lpDDSurface, LPDIRECTDRAWSURFACE* lplpDupDDSurface) override {
        return E_NOTIMPL;
    }
    STDMETHOD(EnumDisplayModes)
    (DWORD dwFlags, LPDDSURFACEDESC lpDDSurfaceDesc, LPVOID lpContext,
     LPDDENUMMODESCALLBACK lpEnumModesCallback) override {
        return E_NOTIMPL;
    }
    STDMETHOD(EnumSurfaces)
    (DWORD dwFlags, LPDDSURFACEDESC lpDDSD, LPVOID lpContext,
     LPDDENUMSURFACESCALLBACK lpEnumSurfacesCallback) override {
        return E_NOTIMPL;
    }
    STDMETHOD(FlipToGDISurface)() override { return E_NOTIMPL; }
    STDMETHOD(GetCaps)(LPDDCAPS lpDDDriverCaps, LPDDCAPS lpDDHELCaps) override { return E_NOTIMPL; }
    STDMETHOD(GetDisplayMode)(LPDDSURFACEDESC lpDDSurfaceDesc) override { return E_NOTIMPL; }
    STDMETHOD(GetFourCCCodes)(LPDWORD lpNumCodes, LPDWORD lpCodes) override { return E_NOTIMPL; }
    STDMETHOD(GetGDISurface)(LPDIRECTDRAWSURFACE* lplpGDIDDSurface) override { return E_NOTIMPL; }
    STDMETHOD(GetMonitorFrequency)(LPDWORD lpdwFrequency) override { return E_NOTIMPL; }
    STDMETHOD(GetScanLine)(LPDWORD lpdwScanLine) override { return E_NOTIMPL; }
    STDMETHOD(GetVerticalBlankStatus)(WINBOOL* lpbIsInVB) override { return E_NOTIMPL; }
    STDMETHOD(Initialize)(GUID* lpGUID) override { return E_NOTIMPL; }
    STDMETHOD(RestoreDisplayMode)() override { return E_NOTIMPL; }
    STDMETHOD(SetDisplayMode)(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) override { return E_NOTIMPL; }
    STDMETHOD(WaitForVerticalBlank)(DWORD dwFlags, HANDLE hEvent) override { return E_NOTIMPL; }
};

// Stands in for the DirectDrawCreate export that findExport hands out. The device and the outer
// object must both be null.
HRESULT WINAPI createDraw(GUID* device, IDirectDraw** draw, IUnknown* outer) {
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(outer, nullptr);
    *draw = passes("DirectDrawCreate") ? new Draw : nullptr;
    return *draw ? S_OK : DDERR_GENERIC;
}

// A passing step hands out a Plain rather than a Draw, so the probe can only release it.
HRESULT WINAPI createDrawEx(GUID* device, void** draw, REFIID id, IUnknown*) {
    EXPECT_EQ(device, nullptr);
    EXPECT_TRUE(id == draw7Id);
    return offer("DirectDrawCreateEx", draw);
}

HRESULT WINAPI createInput() { return E_FAIL; }  // found, never called

// Library i is given the handle 0x10000 * (i + 1); for example, D3D8.DLL at index 2 gets 0x30000.
const char* const libraries[] = {"DDRAW.DLL", "DINPUT.DLL", "D3D8.DLL", "dpnhpast.dll"};

// These handles are never dereferenced. They only need to be distinct and nonzero so that nameOf
// can map them back to names.
HMODULE handleOf(size_t index) { return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x10000 * (index + 1))); }

std::string nameOf(HMODULE library) {
    for (size_t i = 0; i < std::size(libraries); ++i)
        if (handleOf(i) == library) return libraries[i];
    return "an unknown handle";
}

// A load counts as open only when its step passes. A failing load leaves nothing to free, so its
// count stays zero. An unknown name fails the test.
HMODULE load(const char* name) {
    for (size_t i = 0; i < std::size(libraries); ++i) {
        if (std::string(name) != libraries[i]) continue;
        if (!passes(std::string("load ") + name)) return nullptr;
        ++record.open[name];
        return handleOf(i);
    }
    ADD_FAILURE() << "loads " << name;
    return nullptr;
}

// Only three exports are known and any other lookup fails the test. The step is still logged and
// judged, so a failing export step returns null even for a known export.
FARPROC findExport(HMODULE library, const char* name) {
    const std::string from = nameOf(library), export_ = name;
    void* found = from == "DDRAW.DLL" && export_ == "DirectDrawCreate"      ? reinterpret_cast<void*>(createDraw)
                  : from == "DDRAW.DLL" && export_ == "DirectDrawCreateEx"  ? reinterpret_cast<void*>(createDrawEx)
                  : from == "DINPUT.DLL" && export_ == "DirectInputCreateA" ? reinterpret_cast<void*>(createInput)
                                                                            : nullptr;
    EXPECT_NE(found, nullptr) << export_ << " looked up in " << from;
    return passes("export " + export_) ? reinterpret_cast<FARPROC>(found) : nullptr;
}

// Frees are logged but never judged, so no probe can fail here. A free without a matching load
// drives the count below zero, and the test then reports that count as nonzero.
void freeLibrary(HMODULE library) {
    record.log.push_back("free " + nameOf(library));
    --record.open[nameOf(library)];
}

// Stands in for COM instance creation and accepts only the music class and id.
HRESULT createInstance(REFCLSID classId, REFIID id, void** object) {
    EXPECT_TRUE(classId == musicClassId);
    EXPECT_TRUE(id == musicId);
    return offer("DirectMusic", object);
}

// This is aggregate initialization, so the order must follow the field order of DirectXSystem.
const DirectXSystem standIns = {load, findExport, freeLibrary, createInstance};

// The probes in their order; each frees what it loaded before the next one.
const std::vector<std::string> everyPass = {
    "load DDRAW.DLL",
    "export DirectDrawCreate",
    "DirectDrawCreate",
    "IDirectDraw2",
    "load DINPUT.DLL",
    "export DirectInputCreateA",
    "free DINPUT.DLL",
    "SetCooperativeLevel",
    "CreateSurface",
    "IDirectDrawSurface3",
    "IDirectDrawSurface4",
    "DirectMusic",
    "export DirectDrawCreateEx",
    "DirectDrawCreateEx",
    "load D3D8.DLL",
    "free D3D8.DLL",
    "load dpnhpast.dll",
    "free dpnhpast.dll",
    "free DDRAW.DLL",
};

// Drops the free entries so the order of probes can be compared without fixing where each free
// falls.
std::vector<std::string> probesOnly(const std::vector<std::string>& log) {
    std::vector<std::string> probes;
    for (const std::string& entry : log)
        if (entry.rfind("free ", 0) != 0) probes.push_back(entry);
    return probes;
}

class DirectXProbe : public testing::Test {
protected:
    void SetUp() override { setDirectXSystem(&standIns); }
    void TearDown() override { setDirectXSystem(nullptr); }
};

}  // namespace

// Each case fails one named step and lets every other step pass. It then checks the version code,
// which probes ran, and that every library and object was given back. The table shows that a later
// failure can still give 0: SetCooperativeLevel failing gives 0 even though the earlier DINPUT
// probe had already reached 0x200.
TEST_F(DirectXProbe, TheFirstFailingProbeGivesTheCodeAndEverythingIsGivenBack) {
    struct Case {
        const char* failing;  // "" when every probe passes
        uint32_t code;
    } cases[] = {
        {"load DDRAW.DLL", 0},          {"export DirectDrawCreate", 0},
        {"DirectDrawCreate", 0},        {"IDirectDraw2", 0x100},
        {"load DINPUT.DLL", 0x200},     {"export DirectInputCreateA", 0x200},
        {"SetCooperativeLevel", 0},     {"CreateSurface", 0},
        {"IDirectDrawSurface3", 0x300}, {"IDirectDrawSurface4", 0x500},
        {"DirectMusic", 0x600},         {"export DirectDrawCreateEx", 0x601},
        {"DirectDrawCreateEx", 0x601},  {"load D3D8.DLL", 0x700},
        {"load dpnhpast.dll", 0x800},   {"", 0x801},
    };
    UtilitiesAs utilities(5, 1, 2);
    const std::vector<std::string> order = probesOnly(everyPass);
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.failing ? c.failing : "every probe passes");
        // Resetting per case keeps the log, the open counts and the live objects of one case out
        // of the next.
        record = Record{};
        record.failing = c.failing;
        // For example, failing "load D3D8.DLL" gives 0x700, the code that the probes before it
        // reached.
        EXPECT_EQ(utilities->getDirectXVersion(), c.code);
        // The probes up to the failing one, in their order, and none after it.
        size_t reached =
            *c.failing ? std::find(order.begin(), order.end(), c.failing) - order.begin() + 1 : order.size();
        // A name missing from order makes find return end, so reached becomes order.size() + 1.
        // This assertion stops the case before the slice below runs past the end.
        ASSERT_LE(reached, order.size());
        // The expected log is the probes up to and including the failing one.
        EXPECT_EQ(probesOnly(record.log), std::vector<std::string>(order.begin(), order.begin() + reached));
        // A library gets a key only after a passing load or a free, so a load that failed leaves
        // no entry to check.
        for (const auto& [library, open] : record.open) EXPECT_EQ(open, 0) << library << " left loaded";
        EXPECT_EQ(record.liveObjects, 0) << "objects not released";
        if (record.open.count("DDRAW.DLL")) {
            // DDRAW.DLL is freed after everything else the probe touched.
            EXPECT_EQ(record.log.back(), "free DDRAW.DLL");
        }
    }
    // The default Record fails no step, so this final run compares the full log, frees included,
    // against everyPass.
    record = Record{};
    utilities->getDirectXVersion();
    EXPECT_EQ(record.log, everyPass);
}
