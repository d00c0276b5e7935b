// changeRegion on drives that the region prefix maps: E: a CD-ROM drive with
// a DVD's two files, F: one with "VIDEO_TS.IFO" only, H: an empty one, G: a
// hard disk with both files.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../os_version.h"
#include "test_support.h"

namespace {

// Skips outside the region prefix, checks that E: is a CD-ROM drive and G: a fixed disk, and
// points both logs, through environment variables, at fresh files in the test program's folder;
// the storprop.dll path in the system directory is only noted here and is removed in TearDown.
class CdromRegion : public testing::Test {
protected:
    void SetUp() override {
        char flag[4];
        // The answer is 0 only when the variable is unset; a longer value still passes, returning
        // the size it needs.
        if (GetEnvironmentVariableA("QUINTARO_REGION_PREFIX", flag, sizeof flag) == 0)
            GTEST_SKIP() << "runs in the region prefix (player_engines.region)";
        ASSERT_EQ(GetDriveTypeA("E:\\"), static_cast<UINT>(DRIVE_CDROM)) << "not the region prefix";
        ASSERT_EQ(GetDriveTypeA("G:\\"), static_cast<UINT>(DRIVE_FIXED));
        toolLog_ = testProgramDir() + "\\zonetool-cdrom.log";
        dialogLog_ = testProgramDir() + "\\storprop-cdrom.log";
        DeleteFileA(toolLog_.c_str());
        DeleteFileA(dialogLog_.c_str());
        SetEnvironmentVariableA("QUINTARO_ZONETOOL_LOG", toolLog_.c_str());
        SetEnvironmentVariableA("QUINTARO_STORPROP_LOG", dialogLog_.c_str());
        char system[MAX_PATH];
        GetSystemDirectoryA(system, sizeof system);
        placedDialog_ = std::string(system) + "\\storprop.dll";
    }
    void TearDown() override {
        // Cleared so that no later test inherits the logs or an exit code.
        for (const char* name : {"QUINTARO_ZONETOOL_LOG", "QUINTARO_STORPROP_LOG", "QUINTARO_ZONETOOL_EXIT"})
            SetEnvironmentVariableA(name, nullptr);
        // Removes the copy that TheNtFamilyAsksTheSystemsRegionDialog places; no other test here
        // writes it.
        DeleteFileA(placedDialog_.c_str());
        DeleteFileA(toolLog_.c_str());
        DeleteFileA(dialogLog_.c_str());
    }
    std::string toolLog_, dialogLog_, placedDialog_;
};

TEST_F(CdromRegion, NinetyEightRunsTheToolOfTheProgramDirectoryForADiscWithBothFiles) {
    UtilitiesAs utilities(4, 10, 1);
    const std::string tool = testProgramDir() + "\\Zonetool.exe";
    struct Case {
        char drive;
        const char* exitCode;
        bool result;
        bool toolStarted;
    } cases[] = {
        {'E', "0", true, true},   {'E', "4", false, true},  {'F', "0", false, false},
        {'H', "0", false, false}, {'G', "0", false, false},
    };
    // Only E: with exit 0 succeeds; exit 4 still starts the tool but fails, and F:, H: and G: fail
    // without starting it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drive << ": exit " << c.exitCode);
        // Deleted for each case so the log holds only this call's start.
        DeleteFileA(toolLog_.c_str());
        SetEnvironmentVariableA("QUINTARO_ZONETOOL_EXIT", c.exitCode);
        EXPECT_EQ(utilities->changeRegion(nullptr, c.drive), c.result);
        // For E: the log line is the tool's path, "|", then the quoted path and the drive letter,
        // as <dir>\Zonetool.exe|"<dir>\Zonetool.exe" E.
        EXPECT_EQ(readTextFile(toolLog_), c.toolStarted ? tool + "|\"" + tool + "\" " + c.drive + "\n" : "");
    }
    EXPECT_EQ(readTextFile(dialogLog_), "") << "no dialog on 9x";
}

TEST_F(CdromRegion, TheNtFamilyAsksTheSystemsRegionDialog) {
    UtilitiesAs utilities(5, 1, 2);
    // Called before the DLL is copied into the system directory.
    EXPECT_FALSE(utilities->changeRegion(nullptr, 'E')) << "without storprop.dll";
    ASSERT_TRUE(CopyFileA((testProgramDir() + "\\storprop.dll").c_str(), placedDialog_.c_str(), FALSE));
    EXPECT_TRUE(utilities->changeRegion(nullptr, 'E'));
    EXPECT_FALSE(utilities->changeRegion(nullptr, 'F')) << "a disc file missing";
    EXPECT_FALSE(utilities->changeRegion(nullptr, 'G')) << "a hard disk";
    // Only the E: call that succeeded reached the dialog; the F: and G: calls left no entry.
    EXPECT_EQ(readTextFile(dialogLog_), "E\n");
    EXPECT_EQ(readTextFile(toolLog_), "") << "no tool on the NT family";
}

}  // namespace
