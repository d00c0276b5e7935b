#include "test_support.h"

#include <dbt.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace twtest {

namespace {

const char kRecord[] = "C:\\records\\starts.log";

// Empties a folder depth first: each subfolder is emptied, then removed. The folder itself stays,
// so a disc can be refilled at the same place. A missing folder returns at once.
void removeTree(const std::string& dir) {
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = f.cFileName;
        // FindFirstFileA also lists the "." and ".." entries; recursing into them would never end.
        if (name == "." || name == "..") continue;
        std::string path = dir + "\\" + name;
        if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            removeTree(path);
            RemoveDirectoryA(path.c_str());
        } else {
            // DeleteFileA refuses read-only files, so the attribute is cleared first.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        }
    } while (FindNextFileA(h, &f));
    FindClose(h);
}

// Opens a key under HKEY_CURRENT_USER, creating it when create is set. Returns nullptr on any
// failure, so callers that only read can test the handle.
HKEY openKey(const char* path, bool create) {
    HKEY k = nullptr;
    LONG r = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr)
                    : RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &k);
    return r == ERROR_SUCCESS ? k : nullptr;
}

const char kSettings[] = "Software\\Quintaro";
const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace

// ORing 0x20 lowercases an ASCII capital: 'E' (0x45) gives 'e' (0x65), so both cases of a letter
// map to C:\discs\e.
std::string DiscFolder(char letter) { return std::string("C:\\discs\\") + char(letter | 0x20); }

void EjectDisc(char letter) { removeTree(DiscFolder(letter)); }

void MakeFile(const std::string& path) {
    // Creates each parent folder in turn. Starting the search at index 3 skips the backslash of
    // the drive root. For "C:\discs\f\VIDEO_TS\A.IFO" it creates "C:\discs", "C:\discs\f" and
    // "C:\discs\f\VIDEO_TS". Folders that already exist make CreateDirectoryA fail harmlessly.
    for (size_t i = 3; (i = path.find('\\', i)) != std::string::npos; ++i)
        CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    std::ofstream(path, std::ios::binary) << "\0\0\1\xba";
}

void MakeDvd(char letter) {
    std::string root = DiscFolder(letter) + "\\VIDEO_TS\\";
    for (const char* f : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB"}) MakeFile(root + f);
}

void MakeVideoCd(char letter, const std::vector<std::string>& datNames) {
    std::string root = DiscFolder(letter);
    MakeFile(root + "\\VCD\\INFO.VCD");
    for (const std::string& n : datNames) MakeFile(root + "\\MPEGAV\\" + n);
}

// Reads through the drive letter rather than DiscFolder, so the names come back as the program
// would see them, each with its full "X:\MPEGAV\" prefix.
std::vector<std::string> ListedDats(char letter) {
    std::vector<std::string> names;
    std::string folder = std::string(1, letter) + ":\\MPEGAV\\";
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA((folder + "*.DAT").c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(folder + f.cFileName);
    while (FindNextFileA(h, &f));
    FindClose(h);
    return names;
}

// Set in this process's environment, so a program started afterwards with an inherited environment
// passes it on to the players it launches.
void UseStandinRecord() {
    CreateDirectoryA("C:\\records", nullptr);
    SetEnvironmentVariableA("QUINTARO_STANDIN_LOG", kRecord);
}

void ClearStarts() { DeleteFileA(kRecord); }

std::vector<std::string> Starts(size_t atLeast, DWORD timeoutMs) {
    auto read = [] {
        std::vector<std::pair<unsigned long long, std::string>> rows;
        std::ifstream in(kRecord, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            // Drops a trailing carriage return so that lines ended with CR LF compare equal to
            // lines ended with LF only.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            rows.emplace_back(std::stoull(line.substr(0, tab)), line.substr(tab + 1));
        }
        // Sorts by creation time. stable_sort keeps the file order for two starts with equal
        // times.
        std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<std::string> out;
        for (auto& r : rows) out.push_back(r.second);
        return out;
    };
    DWORD start = GetTickCount();
    std::vector<std::string> got = read();
    // Polls every 50 ms until enough starts are recorded or timeoutMs runs out.
    while (got.size() < atLeast && GetTickCount() - start < timeoutMs) {
        Sleep(50);
        got = read();
    }
    // One last read after a pause. The pause is longer when no start is expected at all, so a late
    // start still has time to appear.
    Sleep(atLeast ? 300 : 800);  // a start too many would show now
    return read();
}

// For "\"C:\Q\Quintaro.exe\"  F:\VIDEO_TS\VIDEO_TS.IFO", i stops just past the closing quote, the
// blanks are skipped, and "F:\VIDEO_TS\VIDEO_TS.IFO" is returned. A quote that is never closed
// yields an empty string.
std::string ParametersOf(const std::string& cmd) {
    size_t i = 0;
    if (!cmd.empty() && cmd[0] == '"') {
        i = cmd.find('"', 1);
        i = i == std::string::npos ? cmd.size() : i + 1;
    } else {
        while (i < cmd.size() && cmd[i] != ' ' && cmd[i] != '\t') ++i;
    }
    while (i < cmd.size() && (cmd[i] == ' ' || cmd[i] == '\t')) ++i;
    return cmd.substr(i);
}

// Removes the whole settings key and only the program's value under Run, leaving other autostart
// entries in place.
void ClearSettings() {
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettings);
    if (HKEY k = openKey(kRun, false)) {
        RegDeleteValueA(k, "QuintaroMon");
        RegCloseKey(k);
    }
}

void SetMonitor(DWORD value) {
    HKEY k = openKey(kSettings, true);
    RegSetValueExA(k, "Monitor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
}

void SetMonitorText(const char* text) {
    HKEY k = openKey(kSettings, true);
    RegSetValueExA(k, "Monitor", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1));
    RegCloseKey(k);
}

void MakeSettingsKeyOnly() {
    HKEY k = openKey(kSettings, true);
    RegDeleteValueA(k, "Monitor");
    RegCloseKey(k);
}

// Empty when the key or the value is missing, or when the value is not a REG_DWORD. After
// SetMonitorText, for example, it reads as empty.
std::optional<DWORD> Monitor() {
    HKEY k = openKey(kSettings, false);
    if (!k) return std::nullopt;
    DWORD v = 0, type = 0, size = sizeof v;
    LONG r = RegQueryValueExA(k, "Monitor", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
    return v;
}

void SetRunValue(const std::string& value) {
    HKEY k = openKey(kRun, true);
    RegSetValueExA(k, "QuintaroMon", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(k);
}

std::optional<std::string> RunValue() {
    HKEY k = openKey(kRun, false);
    if (!k) return std::nullopt;
    char buf[1024] = {};
    // The buffer is zero-filled and one byte is kept back, so the string stays terminated even
    // when the stored value lacks its own zero.
    DWORD type = 0, size = sizeof buf - 1;
    LONG r = RegQueryValueExA(k, "QuintaroMon", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return std::string(buf);
}

// A Volume size of 0 means the structure's own size, so a test can pass a wrong dbcv_size on
// purpose. The structure lives on this stack, so the message must be sent synchronously, never
// posted.
LRESULT SendArrival(HWND window, const Volume& v, bool viaTimeout) {
    DEV_BROADCAST_VOLUME vol{};
    vol.dbcv_size = v.size ? v.size : sizeof vol;
    vol.dbcv_devicetype = v.deviceType;
    vol.dbcv_unitmask = v.unitMask;
    vol.dbcv_flags = v.flags;
    // Through SendMessageTimeoutA the caller is released after 20 s, or at once if the window is
    // hung. result stays 0 then, so a timeout also returns 0.
    if (viaTimeout) {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window, WM_DEVICECHANGE, v.event, reinterpret_cast<LPARAM>(&vol), SMTO_ABORTIFHUNG, 20000,
                            &result);
        return LRESULT(result);
    }
    return SendMessageA(window, WM_DEVICECHANGE, v.event, reinterpret_cast<LPARAM>(&vol));
}

bool TrayIconPresent(HWND window, UINT id) {
    NOTIFYICONDATAA nid{};
    // The version 2 size is used so that the smallest layout the shell accepts is passed.
    nid.cbSize = NOTIFYICONDATAA_V2_SIZE;
    nid.hWnd = window;
    nid.uID = id;
    nid.uFlags = 0;
    return Shell_NotifyIconA(NIM_MODIFY, &nid) != FALSE;
}

namespace {
struct WindowSearch {
    const char* cls;
    DWORD pid;
    bool visible;
    HWND found;
};
// Called once per top-level window. Returning FALSE stops EnumWindows at the first match. A
// process id of 0 matches any process, and class names compare without regard to case.
BOOL CALLBACK searchOne(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<WindowSearch*>(lp);
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (lstrcmpiA(cls, s->cls) == 0 && (!s->pid || pid == s->pid) && (!s->visible || IsWindowVisible(w))) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

HWND FindVisibleWindow(const char* className, DWORD processId) {
    WindowSearch s{className, processId, true, nullptr};
    EnumWindows(searchOne, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND FindWindowOfProcess(const char* className, DWORD processId) {
    WindowSearch s{className, processId, false, nullptr};
    EnumWindows(searchOne, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Copies screen pixels into a 24-bit DIB section and writes a file header, the info header and the
// pixel rows. Returns false for an empty area, a failed blit or a failed write.
bool SaveScreenBmp(const std::string& path, const RECT& area) {
    int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A positive height makes the DIB bottom-up, which is the row order a BMP file stores, so the
    // bits can be written unchanged.
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BOOL ok = BitBlt(mem, 0, 0, w, h, screen, area.left, area.top, SRCCOPY);
    // Finishes pending GDI work so that the blitted pixels are in bits before they are read.
    GdiFlush();
    // Each row is padded to a multiple of 4 bytes: a width of 350 gives 1050 bytes, rounded up to
    // 1052.
    DWORD stride = DWORD((w * 3 + 3) & ~3), size = stride * DWORD(h);
    if (ok) {
        BITMAPFILEHEADER fh{};
        fh.bfType = 0x4D42;
        // The pixels start after the 14-byte file header and the 40-byte info header, at offset
        // 54.
        fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
        fh.bfSize = fh.bfOffBits + size;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
        out.write(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
        out.write(static_cast<const char*>(bits), size);
        ok = bool(out);
    }
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

}  // namespace twtest
