// Files dropped onto the real player's window as the shell drops them: a
// WM_DROPFILES with a real HDROP made here. A file plays (the first of
// several), a disc's folder plays the disc, and what cannot be played is
// said in the window, also onto a file that plays.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../main_window.h"
#include "frame_counter.h"
#include "player_run.h"

using namespace playertest;

namespace {

constexpr double kShape = 4.0 / 3.0;

// The DROPFILES block of paths (ANSI names), as the shell hands it to a
// window. A handle of this process means nothing in the player's, so the
// block is written into the player's memory: DragQueryFile and DragFinish
// there take its address as a fixed global block. Freed by the caller.
void* dropInto(HANDLE process, const std::vector<std::string>& paths) {
    std::vector<char> block(sizeof(DROPFILES));
    auto* drop = reinterpret_cast<DROPFILES*>(block.data());
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = {100, 100};
    drop->fNC = FALSE;
    drop->fWide = FALSE;
    for (const std::string& path : paths) block.insert(block.end(), path.c_str(), path.c_str() + path.size() + 1);
    block.push_back('\0');
    void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    SIZE_T written = 0;
    if (remote &&
        (!WriteProcessMemory(process, remote, block.data(), block.size(), &written) || written != block.size())) {
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        remote = nullptr;
    }
    return remote;
}

// Bytes that no splitter takes for a stream, under a media file's name.
std::string noiseFile() {
    const std::string path = testDir() + "\\noise.mpg";
    std::vector<unsigned char> bytes(64 * 1024);
    unsigned state = 12345;
    for (unsigned char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    return written == bytes.size() ? path : std::string();
}

enum class Dropped { CounterFile, Mpeg1File, Noise, DiscFolder, PlainFolder };

std::string pathOf(Dropped what) {
    switch (what) {
        case Dropped::CounterFile: return media("player\\counter_silent.vob");
        case Dropped::Mpeg1File: return media("player\\mpeg1.mpg");
        case Dropped::Noise: return noiseFile();
        case Dropped::DiscFolder: return media("dvd\\basic");
        case Dropped::PlainFolder: return media("player");
    }
    return {};
}

struct DropCase {
    const char* name;
    const char* playingBefore;  // a file the player plays when the drop comes, or null
    std::vector<Dropped> dropped;
    const char* plays;  // the trace's name of what then plays, or null when nothing can
    const char* says;   // what the player says when nothing plays
};

const DropCase dropCases[] = {
    {"AFilePlays", nullptr, {Dropped::CounterFile}, "counter_silent.vob"},
    {"OfSeveralFilesTheFirstPlays", nullptr, {Dropped::Mpeg1File, Dropped::CounterFile}, "mpeg1.mpg"},
    {"AFileThatCannotBePlayedIsSaidSo", nullptr, {Dropped::Noise}, nullptr, "This file cannot be played."},
    {"ADiscsFolderPlaysTheDisc", nullptr, {Dropped::DiscFolder}, "VIDEO_TS"},
    {"AFolderWithoutADiscIsSaidSo", nullptr, {Dropped::PlainFolder}, nullptr, "This folder holds no VIDEO_TS folder."},
    {"AFileOntoAPlayingFileTakesItsPlace", "player\\counter_silent.vob", {Dropped::Mpeg1File}, "mpeg1.mpg"},
    {"WhatCannotBePlayedOntoAPlayingFile",
     "player\\counter_silent.vob",
     {Dropped::Noise},
     nullptr,
     "This file cannot be played."},
};

class Drops : public PlayerRun, public testing::WithParamInterface<DropCase> {};

TEST_P(Drops, PlayOrSayWhy) {
    const DropCase& c = GetParam();
    if (c.playingBefore)
        ASSERT_NO_FATAL_FAILURE(startPlayer("\"" + media(c.playingBefore) + "\"", "QuintaroUi playback: playing "));
    else
        ASSERT_NO_FATAL_FAILURE(startPlayer("", "QuintaroUi: started with: "));
    std::vector<std::string> paths;
    for (Dropped what : c.dropped) {
        paths.push_back(pathOf(what));
        ASSERT_NE(paths.back(), "");
    }
    tracedFrom = traced().size();
    void* drop = dropInto(process_->info.hProcess, paths);
    ASSERT_NE(drop, nullptr) << "the drop could not be made in the player: " << GetLastError();
    ASSERT_TRUE(PostMessageA(window_, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0));
    // The player names what was dropped first, then opens it.
    const bool taken = waitForLine("QuintaroUi playback: " + paths.front(), 20000);
    VirtualFreeEx(process_->info.hProcess, drop, 0, MEM_RELEASE);
    ASSERT_TRUE(taken) << "the drop was not taken";
    if (c.plays) {
        ASSERT_TRUE(waitForLine(std::string("QuintaroUi playback: playing ") + c.plays, 60000))
            << c.plays << " does not play";
        EXPECT_EQ(lineStarting("QuintaroUi playback: This file cannot be played."), "");
        EXPECT_EQ(windowText(window_), std::string("Quintaro - ") + c.plays);
        if (c.dropped.front() == Dropped::CounterFile) {
            const int first = firstPicture(area_, kShape, 30000);
            EXPECT_GE(first, 0) << "no counter picture";
            EXPECT_GT(waitForLaterPicture(area_, kShape, first, 20000, nullptr), first) << "the pictures stop";
        }
    } else {
        ASSERT_TRUE(waitForLine(std::string("QuintaroUi playback: ") + c.says, 60000)) << "not said: " << c.says;
        EXPECT_EQ(lineStarting("QuintaroUi playback: playing "), "");
        EXPECT_EQ(windowText(window_), "Quintaro");
        // The viewer sees it.
        HWND messages = GetDlgItem(window_, MESSAGE_CONTROL_ID);
        EXPECT_TRUE(waitFor([&] { return IsWindowVisible(messages) != FALSE; }, 20000)) << "the messages are hidden";
        EXPECT_NE(windowText(messages).find(c.says), std::string::npos) << windowText(messages);
    }
    // Only the first of several is taken.
    for (size_t i = 1; i < paths.size(); ++i)
        EXPECT_EQ(lineStarting("QuintaroUi playback: " + paths[i]), "") << paths[i];
}

INSTANTIATE_TEST_SUITE_P(Dropped, Drops, testing::ValuesIn(dropCases),
                         [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

}  // namespace
