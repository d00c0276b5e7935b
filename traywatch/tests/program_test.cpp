// Traywatch.exe as installed in "C:\Program Files\Quintaro", driven from
// another process as the system and the user drive it: a second start, a
// media-arrival broadcast, the icon's messages and the menu's keys. The
// probe timer runs at its own pace here. Screen captures of the menu and
// the About box go to the folder TRAYWATCH_SHOTS names.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "MainWnd.h"
#include "test_support.h"

using namespace twtest;

namespace {

const char kProgram[] = "C:\\Program Files\\Quintaro\\Traywatch.exe";
// The real player's installation, with a copy of the program beside it.
const std::string kRealDir = "C:\\Program Files\\Quintaro Player";
const char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Quintaro.exe";
// A DVD authored from the corpus when the prefix was made.
const std::string kAuthoredDvd = "C:\\media\\dvd\\VIDEO_TS";

struct Program {
    PROCESS_INFORMATION pi{};
    HWND form = nullptr;

    bool Start(const char* path = kProgram) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        std::string cmd = std::string("\"") + path + "\"";
        if (!CreateProcessA(path, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, "C:\\", &si, &pi)) return false;
        for (int i = 0; i < 400 && !form; ++i) {
            form = FindWindowOfProcess("TfmMainWnd", pi.dwProcessId);
            if (!form) Sleep(50);
        }
        return form != nullptr;
    }
    // Its exit code once it has ended, or -1 while it runs.
    long WaitForExit(DWORD ms) {
        if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        return long(code);
    }
    void Kill() {
        if (pi.hProcess && WaitForExit(0) < 0) TerminateProcess(pi.hProcess, 1);
        if (pi.hProcess) {
            WaitForSingleObject(pi.hProcess, 5000);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        pi = {};
        form = nullptr;
    }
};

std::string ShotPath(const char* name) {
    char dir[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("TRAYWATCH_SHOTS", dir, sizeof dir)) return std::string();
    return std::string(dir) + "\\" + name;
}

void Shot(const char* name, RECT area, int margin) {
    std::string path = ShotPath(name);
    if (path.empty()) return;
    InflateRect(&area, margin, margin);
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&area, &area, &screen);
    EXPECT_TRUE(SaveScreenBmp(path, area)) << path;
}

template <class F>
bool WaitFor(F done, DWORD ms) {
    for (DWORD t = GetTickCount(); !done(); Sleep(50))
        if (GetTickCount() - t > ms) return false;
    return true;
}

class InstalledProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        for (char d : {'E', 'F', 'G'}) EjectDisc(d);
        UseStandinRecord();
        ClearStarts();
        ASSERT_TRUE(program.Start()) << "Traywatch.exe did not come up";
    }
    void TearDown() override {
        program.Kill();
        ClearSettings();
    }
    // Opens the icon's menu as a button-up on the icon does; its window.
    HWND OpenMenu() {
        PostMessageA(program.form, traywatch::WM_TRAYNOTIFY, traywatch::TRAY_ICON_ID, WM_RBUTTONUP);
        HWND menu = nullptr;
        WaitFor([&] { return (menu = FindVisibleWindow("#32768", program.pi.dwProcessId)) != nullptr; }, 10000);
        return menu;
    }
    // Keys reach the menu through its thread's queue.
    void Key(UINT vk) {
        PostMessageA(program.form, WM_KEYDOWN, vk, 1);
        PostMessageA(program.form, WM_KEYUP, vk, 0xC0000001);
        Sleep(150);
    }
    bool MenuClosed() {
        return WaitFor([&] { return !FindVisibleWindow("#32768", program.pi.dwProcessId); }, 5000);
    }

    Program program;
};

}  // namespace

TEST_F(InstalledProgram, ASecondStartExitsSilentlyAndLeavesTheFirstAlone) {
    Program second;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string cmd = std::string("\"") + kProgram + "\"";
    ASSERT_TRUE(CreateProcessA(kProgram, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, "C:\\", &si, &second.pi));
    bool boxShown = false;
    long code = -1;
    for (int i = 0; i < 300 && code < 0; ++i) {
        if (FindVisibleWindow("#32770", second.pi.dwProcessId)) boxShown = true;
        code = second.WaitForExit(50);
    }
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(boxShown);
    EXPECT_EQ(FindWindowOfProcess("TfmMainWnd", second.pi.dwProcessId), nullptr);
    second.Kill();
    EXPECT_TRUE(IsWindow(program.form));
    EXPECT_EQ(program.WaitForExit(0), -1) << "the first one still runs";
}

TEST_F(InstalledProgram, AnArrivalFromAnotherProcessStartsThePlayerOnTheDvd) {
    SetMonitor(1);
    MakeDvd('F');
    EXPECT_EQ(SendArrival(program.form, Volume{(1u << 5) | (1u << 6)}, true), 0);
    std::vector<std::string> starts = Starts(1, 15000);  // the first tick comes 2 s after the arrival
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(ParametersOf(starts[0]), "F:\\VIDEO_TS\\VIDEO_TS.IFO");
    EXPECT_NE(starts[0].find("Quintaro.exe"), std::string::npos) << starts[0];
}

TEST_F(InstalledProgram, AClickOnTheIconInTheNotificationAreaOpensTheMenu) {
    // Wine shows the icons of a desktop without a task bar in a window of its
    // own, and only while it holds one: without the program's icon there is none.
    HWND tray = nullptr;
    ASSERT_TRUE(
        WaitFor([&] { return (tray = FindWindowA(nullptr, "Wine System Tray")) && IsWindowVisible(tray); }, 15000))
        << "no notification area with the program's icon";
    EXPECT_TRUE(TrayIconPresent(program.form, traywatch::TRAY_ICON_ID)) << "no icon 1005 of the program's form";
    RECT r;
    GetWindowRect(tray, &r);
    Shot("tray.bmp", r, 4);
    SetCursorPos(r.left + 10, (r.top + r.bottom) / 2);  // the only icon, the first one
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;
    move.mi.dx = 1;
    SendInput(1, &move, sizeof move);
    Sleep(2500);  // the tip shows under the resting mouse (the capture shows it)
    Shot("tray-tip.bmp", RECT{r.left, r.top, r.left + 320, r.bottom + 60}, 0);
    struct Button {
        const char* what;
        DWORD down, up;
    } buttons[] = {{"right", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP},
                   {"left", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}};
    for (const Button& b : buttons) {
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_MOUSE;
        in[0].mi.dwFlags = b.down;
        in[1].mi.dwFlags = b.up;
        SendInput(2, in, sizeof(INPUT));
        EXPECT_TRUE(WaitFor([&] { return FindVisibleWindow("#32768", program.pi.dwProcessId) != nullptr; }, 10000))
            << b.what << ": the icon's message (2025, button-up) did not open the menu";
        Key(VK_ESCAPE);
        EXPECT_TRUE(MenuClosed()) << b.what;
    }
}

TEST_F(InstalledProgram, TheMenuAndTheAboutBox) {
    SetMonitor(1);
    HWND menu = OpenMenu();
    ASSERT_NE(menu, nullptr) << "no menu on button-up";
    Sleep(300);
    Key(VK_DOWN);  // "About Traywatch..." selected, as the capture shows
    RECT r;
    GetWindowRect(menu, &r);
    Shot("menu.bmp", r, 12);
    Key(VK_RETURN);
    EXPECT_TRUE(MenuClosed());
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(program.form) != FALSE; }, 5000)) << "no About box";
    Sleep(500);
    GetWindowRect(program.form, &r);
    EXPECT_EQ(r.right - r.left, 350);
    EXPECT_EQ(r.bottom - r.top, 319);
    Shot("about.bmp", r, 0);
    HWND ok = FindWindowExA(program.form, nullptr, "Button", "OK");
    ASSERT_NE(ok, nullptr);
    SendMessageA(ok, BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(program.form); }, 5000));
    EXPECT_EQ(program.WaitForExit(300), -1) << "OK only hides the box";
}

TEST_F(InstalledProgram, AutorunFromTheMenuWritesTheQuotedPathAndExitEndsTheProgram) {
    ASSERT_NE(OpenMenu(), nullptr);
    Key(VK_DOWN);  // About
    Key(VK_DOWN);  // Autorun (the separator is skipped)
    Key(VK_RETURN);
    EXPECT_TRUE(MenuClosed());
    EXPECT_TRUE(WaitFor([] { return RunValue().has_value(); }, 5000));
    EXPECT_EQ(RunValue(), std::string("\"") + kProgram + "\"");

    ASSERT_NE(OpenMenu(), nullptr);
    ASSERT_TRUE(TrayIconPresent(program.form, traywatch::TRAY_ICON_ID));
    Key(VK_UP);  // from nothing selected, up wraps to the last item: Exit
    Key(VK_RETURN);
    EXPECT_EQ(program.WaitForExit(15000), 0);
    EXPECT_FALSE(IsWindow(program.form));
    EXPECT_FALSE(TrayIconPresent(program.form, traywatch::TRAY_ICON_ID)) << "the icon outlived the program";
    // The mutex went with it: the program starts again.
    program.Kill();
    EXPECT_TRUE(program.Start());
}

TEST_F(InstalledProgram, AMonitorValueThatIsNoNumberShowsTheRegistryErrorInTheProgramsBox) {
    SetMonitorText("on");
    // The handler waits in the box: the broadcast is sent from a thread of its own.
    std::thread sender([&] { SendArrival(program.form, Volume{1u << 4}, true); });
    HWND box = nullptr;
    bool shown = WaitFor([&] { return (box = FindVisibleWindow("#32770", program.pi.dwProcessId)) != nullptr; }, 15000);
    if (shown) {
        char caption[128] = {}, text[256] = {};
        GetWindowTextA(box, caption, sizeof caption);
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        EXPECT_STREQ(caption, "Traywatch");
        EXPECT_STREQ(text, "Invalid data type for 'Monitor'");
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    sender.join();
    EXPECT_TRUE(shown) << "no exception box";
    EXPECT_TRUE(WaitFor([&] { return !FindVisibleWindow("#32770", program.pi.dwProcessId); }, 10000));
    EXPECT_EQ(program.WaitForExit(0), -1) << "the program goes on";
}

namespace {

std::string AppPath() {
    char value[MAX_PATH] = {};
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kAppPaths, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return std::string();
    return value;
}

void SetAppPath(const std::string& path) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAppPaths, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), DWORD(path.size() + 1));
    RegCloseKey(key);
}

// Inserts a disc: the files of a folder copied into one on the drive.
bool CopyFiles(const std::string& from, const std::string& to) {
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA((from + "\\*").c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        ok = ok && CopyFileA((from + "\\" + f.cFileName).c_str(), (to + "\\" + f.cFileName).c_str(), FALSE);
    } while (FindNextFileA(h, &f));
    FindClose(h);
    return ok;
}

class WithTheRealPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        for (char d : {'E', 'F', 'G'}) EjectDisc(d);
        UseStandinRecord();
        ClearStarts();
        savedAppPath = AppPath();
        // Whichever the shell looks at first, the program's own folder or
        // "App Paths", it finds the real player.
        SetAppPath(kRealDir + "\\Quintaro.exe");
    }
    void TearDown() override {
        if (player) {
            if (WaitForSingleObject(player, 0) != WAIT_OBJECT_0) TerminateProcess(player, 1);
            CloseHandle(player);
        }
        program.Kill();
        SetAppPath(savedAppPath);
        EjectDisc('E');
        ClearSettings();
    }

    Program program;
    HANDLE player = nullptr;
    std::string savedAppPath;
};

}  // namespace

TEST_F(WithTheRealPlayer, AnArrivalForADriveHoldingADvdStartsItAndItShowsThePath) {
    ASSERT_NE(GetFileAttributesA((kAuthoredDvd + "\\VIDEO_TS.IFO").c_str()), INVALID_FILE_ATTRIBUTES)
        << "no authored DVD in " << kAuthoredDvd << " (the prefix's set-up makes it from the corpus)";
    ASSERT_TRUE(CopyFiles(kAuthoredDvd, DiscFolder('E') + "\\VIDEO_TS"));
    ASSERT_TRUE(program.Start((kRealDir + "\\Traywatch.exe").c_str())) << "Traywatch.exe did not come up";
    SetMonitor(1);
    EXPECT_EQ(SendArrival(program.form, Volume{1u << 4}, true), 0);

    HWND window = nullptr;  // the first tick comes 2 s after the arrival
    ASSERT_TRUE(WaitFor([&] { return (window = FindVisibleWindow("QuintaroMainWnd")) != nullptr; }, 30000))
        << "no player window";
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    player = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    ASSERT_NE(player, nullptr);
    char image[MAX_PATH] = {};
    DWORD size = sizeof image;
    ASSERT_TRUE(QueryFullProcessImageNameA(player, 0, image, &size));
    EXPECT_EQ(lstrcmpiA(image, (kRealDir + "\\Quintaro.exe").c_str()), 0) << image;

    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    // The player names what it opened after its own name.
    EXPECT_EQ(std::string(title).rfind("Quintaro", 0), 0u) << title;
    HWND text = GetDlgItem(window, 100);
    char shown[4096] = {};
    EXPECT_TRUE(WaitFor(
        [&] {
            SendMessageA(text, WM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(shown));
            return strstr(shown, "E:\\VIDEO_TS\\VIDEO_TS.IFO") != nullptr;
        },
        5000))
        << "the window shows: " << shown;
    Sleep(500);  // painted before the capture
    RECT r;
    GetWindowRect(window, &r);
    Shot("player.bmp", r, 0);

    EXPECT_TRUE(Starts().empty()) << "the recording stand-in was started";
    // Started once: no second player process and no hand-over to this one.
    const char* first = strstr(shown, "E:\\VIDEO_TS\\VIDEO_TS.IFO");
    EXPECT_TRUE(first && !strstr(first + 1, "E:\\VIDEO_TS")) << shown;
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(player, 15000), DWORD(WAIT_OBJECT_0)) << "the player did not end";
}
