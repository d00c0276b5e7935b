// What the tray watcher's tests share: the discs behind the prefix's drive
// letters, the stand-in player's record of its starts, the two settings,
// the broadcasts a test sends, and screen captures.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace twtest {

// The folder behind a drive letter of the test prefix (E:, F: CD-ROM; G: hard disk).
std::string DiscFolder(char letter);
// Empties the disc in a drive.
void EjectDisc(char letter);
void MakeFile(const std::string& path);
void MakeDvd(char letter);
void MakeVideoCd(char letter, const std::vector<std::string>& datNames);
// The ".DAT" files of a disc in the order the file system lists them.
std::vector<std::string> ListedDats(char letter);

// The stand-in player records each start; children inherit where.
void UseStandinRecord();
void ClearStarts();
// The command lines of the starts recorded so far, in the order the
// processes were started. Waits until at least `atLeast` are there (or
// timeoutMs passes), then a little longer for any that follow.
std::vector<std::string> Starts(size_t atLeast = 0, DWORD timeoutMs = 10000);
// The parameters of a command line: what follows the program's name.
std::string ParametersOf(const std::string& commandLine);

// HKEY_CURRENT_USER "Software\Quintaro" "Monitor" and the Run value.
void ClearSettings();
void SetMonitor(DWORD value);
void SetMonitorText(const char* text);
// The settings key without its "Monitor" value.
void MakeSettingsKeyOnly();
std::optional<DWORD> Monitor();
void SetRunValue(const std::string& value);
std::optional<std::string> RunValue();

// A media-arrival broadcast as the system sends it.
struct Volume {
    DWORD unitMask = 0;
    WORD flags = DBTF_MEDIA_FLAG;
    WPARAM event = 0x8000;  // DBT_DEVICEARRIVAL
    DWORD deviceType = 2;   // DBT_DEVTYP_VOLUME
    DWORD size = 0;         // 0: the structure's own size
    static constexpr WORD DBTF_MEDIA_FLAG = 1;
};
LRESULT SendArrival(HWND window, const Volume& v, bool viaTimeout = false);

// Whether the notification area holds the icon of this window and id: the
// area answers a change of nothing only for an icon it has.
bool TrayIconPresent(HWND window, UINT id);

// A visible top-level window of a class, optionally of one process.
HWND FindVisibleWindow(const char* className, DWORD processId = 0);
HWND FindWindowOfProcess(const char* className, DWORD processId);
// Saves a part of the screen as a 24-bit BMP; false when it cannot.
bool SaveScreenBmp(const std::string& path, const RECT& area);

}  // namespace twtest
