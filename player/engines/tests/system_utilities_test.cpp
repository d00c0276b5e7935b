// The system utilities through the framework: OS codes, filter registration,
// restart, the region roads and the DirectX probe.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../platform/control_filter/control_filter.h"
#include "../../framework/nx_frame.h"
#include "../filter_libraries.h"
#include "../os_version.h"
#include "../region_change.h"
#include "test_support.h"

namespace {

// One row of the OS table: the version and platform given, and the code and Win9x family expected.
struct OsRow {
    DWORD major, minor, platform;
    int32_t code;
    bool win9x;
};

// The family follows the platform alone: 4.3 on platform 1 has no named code yet still counts as
// Win9x. Unknown NT versions such as 5.2, 6.1 and 10.0 give OS_OTHER.
TEST(SystemUtilities, OsCodesFromTheVersionInformation) {
    const OsRow rows[] = {
        {3, 51, 2, OS_NT3, false},  {4, 0, 1, OS_WIN95, true},   {4, 10, 1, OS_WIN98, true},
        {4, 90, 1, OS_WINME, true}, {4, 0, 2, OS_NT4, false},    {5, 0, 2, OS_WIN2000, false},
        {5, 1, 2, OS_WINXP, false}, {5, 2, 2, OS_OTHER, false},  {6, 1, 2, OS_OTHER, false},
        {4, 3, 1, OS_OTHER, true},  {10, 0, 2, OS_OTHER, false},
    };
    for (const OsRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.major << "." << row.minor << " platform " << row.platform);
        UtilitiesAs utilities(row.major, row.minor, row.platform);
        ASSERT_NE(utilities.get(), nullptr);
        int32_t code = -1;
        EXPECT_EQ(utilities->getOs(&code), row.win9x);
        EXPECT_EQ(code, row.code);
        EXPECT_EQ(utilities->getOs(nullptr), row.win9x) << "a null pointer only gives the family";
    }
}

// The component factory must return the object UtilitiesAs already holds; the extra reference from
// createComponent is released.
TEST(SystemUtilities, IsOneSharedObject) {
    UtilitiesAs first(5, 1, 2);
    auto* second = static_cast<SystemUtilities*>(createComponent(COMPONENT_ID_SYSTEM_UTILITIES));
    EXPECT_EQ(second, first.get());
    second->release();
}

// Registration -------------------------------------------------------------

const char VIDEO_CLSID[] = "{8C36E50C-1818-4B65-91BC-39E56E94A6AD}";
const char AUDIO_CLSID[] = "{DB791313-CABB-461C-B74A-4CDC16D1E236}";
// Prefix of the instance keys; a filter's CLSID is appended to it.
const char FILTER_INSTANCES[] = "CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\";

// Any failure to open, whatever its cause, counts as absent; an opened key is closed at once.
bool classesKeyExists(const std::string& path) {
    HKEY key;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The filters the system device enumerator lists as DirectShow filters.
std::vector<std::wstring> mapperFilters() {
    std::vector<std::wstring> found;
    ICreateDevEnum* devices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices))))
        return found;
    IEnumMoniker* monikers = nullptr;
    // S_FALSE or a null enumerator means the category is empty, and the list stays empty.
    if (devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &monikers, 0) == S_OK && monikers) {
        IMoniker* moniker = nullptr;
        while (monikers->Next(1, &moniker, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
                VARIANT clsid;
                VariantInit(&clsid);
                // Only string CLSIDs are kept; VariantClear frees the BSTR whatever the read gave.
                if (SUCCEEDED(bag->Read(L"CLSID", &clsid, nullptr)) && clsid.vt == VT_BSTR)
                    found.emplace_back(clsid.bstrVal);
                VariantClear(&clsid);
                bag->Release();
            }
            moniker->Release();
        }
        monikers->Release();
    }
    devices->Release();
    return found;
}

bool mapperLists(const std::vector<std::wstring>& filters, const char* clsid) {
    // The CLSID text is ASCII, so widening each char gives its wide form; the comparison ignores
    // case.
    std::wstring wide(clsid, clsid + strlen(clsid));
    for (const std::wstring& filter : filters)
        if (lstrcmpiW(filter.c_str(), wide.c_str()) == 0) return true;
    return false;
}

// Checks the CLSID and instance keys of the video and audio filters, only the InprocServer32 key
// of the control filter, and the enumerator's list for the first two. Every check must agree with
// registered.
void expectRegistered(bool registered) {
    EXPECT_EQ(classesKeyExists(std::string("CLSID\\") + VIDEO_CLSID), registered);
    EXPECT_EQ(classesKeyExists(std::string("CLSID\\") + AUDIO_CLSID), registered);
    EXPECT_EQ(classesKeyExists("CLSID\\" CONTROL_FILTER_CLSID_TEXT "\\InprocServer32"), registered);
    EXPECT_EQ(classesKeyExists(std::string(FILTER_INSTANCES) + VIDEO_CLSID), registered);
    EXPECT_EQ(classesKeyExists(std::string(FILTER_INSTANCES) + AUDIO_CLSID), registered);
    std::vector<std::wstring> filters = mapperFilters();
    EXPECT_EQ(mapperLists(filters, VIDEO_CLSID), registered);
    EXPECT_EQ(mapperLists(filters, AUDIO_CLSID), registered);
}

TEST(SystemUtilities, RegistersAndUnregistersTheThreeLibrariesOfTheProgramDirectory) {
    UtilitiesAs utilities(5, 1, 2);
    // Unregistering first gives a known start whatever an earlier run left, and the test also ends
    // unregistered.
    EXPECT_TRUE(utilities->unregisterFilters());
    expectRegistered(false);
    EXPECT_TRUE(utilities->registerFilters());
    expectRegistered(true);
    EXPECT_TRUE(utilities->unregisterFilters());
    expectRegistered(false);
}

TEST(SystemUtilities, MissingLibrariesExportsAndOverlongDirectoriesAreSkipped) {
    using O = LibraryOutcome;
    using Outcomes = std::array<LibraryOutcome, FILTER_LIBRARY_COUNT>;
    // Outcomes are given per library in the order video, audio, control, as the case names show.
    const std::string here = testProgramDir();
    // Fits "\QuintaroVideo.ax" and "\QuintaroAudio.ax", not "\QuintaroControl.ax".
    const std::string edge = "C:\\" + std::string(241 - 3, 'd');
    // 3 + 238 + 17 + 1 = 259 for the audio name. The control name is two characters longer and
    // would need 261, which the case expects to be tooLong.
    ASSERT_EQ(edge.size() + strlen("\\QuintaroAudio.ax") + 1, 259u);
    struct Case {
        const char* name;
        std::string directory;
        Outcomes outcomes;
    } cases[] = {
        {"all three", here, {O::called, O::called, O::called}},
        {"audio without export, no control", here + "\\partial", {O::called, O::noExport, O::notLoaded}},
        {"no such folder", here + "\\absent", {O::notLoaded, O::notLoaded, O::notLoaded}},
        {"only the control name too long", edge, {O::notLoaded, O::notLoaded, O::tooLong}},
        {"far too long", std::string(300, 'x'), {O::tooLong, O::tooLong, O::tooLong}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callFilterLibraries(c.directory.c_str(), "DllUnregisterServer"), c.outcomes);
    }
    // The partial folder registers its video library only.
    callFilterLibraries((here + "\\partial").c_str(), "DllRegisterServer");
    EXPECT_TRUE(classesKeyExists(std::string("CLSID\\") + VIDEO_CLSID));
    EXPECT_FALSE(classesKeyExists(std::string("CLSID\\") + AUDIO_CLSID));
    callFilterLibraries((here + "\\partial").c_str(), "DllUnregisterServer");
    EXPECT_FALSE(classesKeyExists(std::string("CLSID\\") + VIDEO_CLSID));
}

// Restart ------------------------------------------------------------------

struct RestartCall {
    // Filled by recordRestart with the number of calls, the last flags and whether the shutdown
    // privilege was enabled during the call; answer is what it returns.
    int count = 0;
    UINT flags = 0;
    BOOL answer = TRUE;
    bool privilegeHeld = false;
} restartCall;

// PrivilegeCheck reports whether the privilege is enabled in the token at this moment. If the
// lookup or the check fails, held stays FALSE and the result is false.
bool shutdownPrivilegeEnabled() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    LUID shutdown;
    LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &shutdown);
    PRIVILEGE_SET set = {};
    set.PrivilegeCount = 1;
    set.Privilege[0].Luid = shutdown;
    BOOL held = FALSE;
    PrivilegeCheck(token, &set, &held);
    CloseHandle(token);
    return held != FALSE;
}

// Put in place of the system restart by setRestartRequest. The privilege is read inside the call,
// by which point the reboot path must already have enabled it.
BOOL recordRestart(UINT flags, DWORD) {
    ++restartCall.count;
    restartCall.flags = flags;
    restartCall.privilegeHeld = shutdownPrivilegeEnabled();
    return restartCall.answer;
}

// Runs each platform with each answer. Every run must make one request with EWX_REBOOT, and reboot
// must return exactly the recorded answer. The hook is removed at the end so later tests see the
// default.
TEST(SystemUtilities, RebootAsksForARestartAndPassesItsAnswerOn) {
    setRestartRequest(recordRestart);
    for (DWORD platform : {PLATFORM_NT, PLATFORM_WIN9X}) {
        for (BOOL answer : {TRUE, FALSE}) {
            SCOPED_TRACE(testing::Message() << "platform " << platform << " answer " << answer);
            UtilitiesAs utilities(platform == PLATFORM_NT ? 5 : 4, platform == PLATFORM_NT ? 1 : 10, platform);
            // Reset for each case so count shows exactly one call for this reboot.
            restartCall = RestartCall{};
            restartCall.answer = answer;
            EXPECT_EQ(utilities->reboot(), answer != FALSE);
            EXPECT_EQ(restartCall.count, 1);
            EXPECT_EQ(restartCall.flags, static_cast<UINT>(EWX_REBOOT));
            if (platform == PLATFORM_NT) {
                EXPECT_TRUE(restartCall.privilegeHeld) << "the shutdown privilege is enabled first";
            }
        }
    }
    setRestartRequest(nullptr);
}

// Region -------------------------------------------------------------------

class RegionTool : public testing::Test {
protected:
    // The log sits beside the test program and its path goes out through an environment variable;
    // the test reads the log back after each run.
    void SetUp() override {
        log_ = testProgramDir() + "\\zonetool.log";
        DeleteFileA(log_.c_str());
        SetEnvironmentVariableA("QUINTARO_ZONETOOL_LOG", log_.c_str());
    }
    void TearDown() override {
        // Passing null removes the variable, so a later test does not inherit the log path or the
        // exit code.
        SetEnvironmentVariableA("QUINTARO_ZONETOOL_LOG", nullptr);
        SetEnvironmentVariableA("QUINTARO_ZONETOOL_EXIT", nullptr);
        DeleteFileA(log_.c_str());
    }
    std::string log_;
};

TEST_F(RegionTool, TrueExactlyWhenTheToolExitsWithZero) {
    // The folder's name has a space, and a program stands where the unquoted
    // line would look first ("...\region.exe" for "...\region tool\...").
    const std::string folder = testProgramDir() + "\\region tool";
    const std::string tool = folder + "\\Zonetool.exe";
    // Only exit code 0 gives true; 1 and 5 both give false.
    for (const char* code : {"0", "1", "5"}) {
        SCOPED_TRACE(code);
        DeleteFileA(log_.c_str());
        SetEnvironmentVariableA("QUINTARO_ZONETOOL_EXIT", code);
        EXPECT_EQ(runRegionTool('E', folder.c_str()), code[0] == '0');
        EXPECT_EQ(readTextFile(log_), tool + "|\"" + tool + "\" E\n") << "the tool itself, its path quoted";
    }
}

TEST_F(RegionTool, AMissingToolIsFalse) {
    // A folder without the tool and a 300-character folder both give false without starting
    // anything, so the log stays empty.
    EXPECT_FALSE(runRegionTool('E', (testProgramDir() + "\\absent").c_str()));
    EXPECT_FALSE(runRegionTool('E', std::string(300, 'x').c_str()));
    EXPECT_EQ(readTextFile(log_), "");
}

TEST(RegionDialog, TheSystemLibrarysLauncherAnswers) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    const std::string placed = std::string(system) + "\\storprop.dll";
    const std::string log = testProgramDir() + "\\storprop.log";
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("QUINTARO_STORPROP_LOG", log.c_str());
    // Wine has no region dialog of its own; a run that stopped halfway may
    // have left ours.
    DeleteFileA(placed.c_str());
    ASSERT_EQ(GetFileAttributesA(placed.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(runRegionDialog(nullptr, 'E')) << "no library";
    // CopyFileA with TRUE fails if a file is already there, which the delete above guards against.
    ASSERT_TRUE(CopyFileA((testProgramDir() + "\\storprop.dll").c_str(), placed.c_str(), TRUE));
    EXPECT_TRUE(runRegionDialog(nullptr, 'E'));
    // A result variable of 0 makes the second call false, yet the log still records both letters
    // in order.
    SetEnvironmentVariableA("QUINTARO_STORPROP_RESULT", "0");
    EXPECT_FALSE(runRegionDialog(nullptr, 'F'));
    EXPECT_EQ(readTextFile(log), "E\nF\n");
    EXPECT_EQ(GetModuleHandleA("storprop.dll"), nullptr) << "unloaded again";
    DeleteFileA(placed.c_str());
    SetEnvironmentVariableA("QUINTARO_STORPROP_RESULT", nullptr);
    SetEnvironmentVariableA("QUINTARO_STORPROP_LOG", nullptr);
    DeleteFileA(log.c_str());
}

TEST_F(RegionTool, AHardDiskLetterIsFalseWithoutStartingAnything) {
    for (DWORD platform : {PLATFORM_WIN9X, PLATFORM_NT}) {
        UtilitiesAs utilities(platform == PLATFORM_NT ? 5 : 4, platform == PLATFORM_NT ? 1 : 10, platform);
        // 'C' is refused on both platforms before any tool or dialog runs, as the empty log shows.
        EXPECT_FALSE(utilities->changeRegion(nullptr, 'C'));
    }
    EXPECT_EQ(readTextFile(log_), "");
}

// DirectX ------------------------------------------------------------------

// Whether the system keeps DDRAW.DLL loaded after the last FreeLibrary once a
// DirectDraw object has been made: Wine pins it.
bool systemPinsDirectDraw() {
    HMODULE ddraw = LoadLibraryA("DDRAW.DLL");
    if (!ddraw) return false;
    using Create = HRESULT(WINAPI*)(GUID*, IUnknown**, IUnknown*);
    auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
    IUnknown* draw = nullptr;
    // Creates and releases a DirectDraw object, then frees the library. If the library is still
    // loaded afterwards, something beyond this code holds it.
    if (create && SUCCEEDED(create(nullptr, &draw, nullptr)) && draw) draw->Release();
    FreeLibrary(ddraw);
    return GetModuleHandleA("DDRAW.DLL") != nullptr;
}

TEST(SystemUtilities, DirectXVersionOnWineWithEveryLibraryUnloaded) {
    // Every probed library must be unloaded beforehand, or the later checks could not show that
    // the probe frees what it loads.
    const char* libraries[] = {"DINPUT.DLL", "D3D8.DLL", "dpnhpast.dll", "DDRAW.DLL"};
    for (const char* library : libraries)
        ASSERT_EQ(GetModuleHandleA(library), nullptr) << library << " is loaded before";
    UtilitiesAs utilities(5, 1, 2);
    uint32_t version = utilities->getDirectXVersion();
    // Wine 8 offers every probe, dpnhpast.dll as a stub.
    EXPECT_EQ(version, 0x801u);
    std::printf("DirectX version code on this Wine: 0x%X\n", version);
    // The probe must free each library it loaded; DDRAW.DLL is handled separately below.
    for (const char* library : {"DINPUT.DLL", "D3D8.DLL", "dpnhpast.dll"})
        EXPECT_EQ(GetModuleHandleA(library), nullptr) << library << " is still loaded";
    if (GetModuleHandleA("DDRAW.DLL")) {
        // Only the system's own pin may hold it: a plain create, release and
        // free leaves it loaded too.
        EXPECT_TRUE(systemPinsDirectDraw()) << "DDRAW.DLL is still loaded";
        std::printf("DDRAW.DLL stays loaded: the system pins it after DirectDrawCreate\n");
    }
}

}  // namespace
