// A file whose path holds characters outside the ANSI code page: the player
// takes its paths as ANSI text (they arrive with "?" in place of those
// characters), cannot open it, and tells the user why.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "player_process.h"

using namespace playertest;

namespace {

std::wstring wide(const std::string& text) {
    std::wstring out(text.size() + 1, L'\0');
    out.resize(size_t(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), int(out.size()))) - 1);
    return out;
}

TEST(NonAnsiPath, TheUserIsToldThatThePathIsTheProblem) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring file = std::wstring(folder) + L"\u00FCn\u00EF \u65E5\u672C.vob";
    ASSERT_TRUE(CopyFileW(wide(media("player\\blocks.vob")).c_str(), file.c_str(), FALSE)) << GetLastError();
    tracedFrom = traced().size();
    std::wstring line = L"\"" + wide(player()) + L"\" \"" + file + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    Process process;
    ASSERT_TRUE(
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process.info));
    EXPECT_TRUE(waitForLine("QuintaroUi playback: This file cannot be played.", 60000));
    EXPECT_TRUE(
        waitForLine("QuintaroUi playback: Its name or folder holds characters this system's code page lacks", 10000))
        << "no word about the path";
    if (HWND window = playerWindow()) PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.exitCode(20000), 0);
    DeleteFileW(file.c_str());
}

}  // namespace
