// Up and Down in the real player: each key moves the volume a step within
// 0..250, the volume reaches the graph (the player traces what the graph's
// renderer reads back), the volume bar shows it, and the next start finds
// it kept.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../core/key_actions.h"
#include "../main_window.h"
#include "player_run.h"

using namespace playertest;

namespace {

// The loudest the engines take.
constexpr int kTop = 250;
const char* const kSettingsKey = "Software\\Quintaro\\Player";

void keepVolume(DWORD volume) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Volume", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&volume), sizeof volume),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

long keptVolume() {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, "Volume", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return -1;
    return long(value);
}

struct VolumeCase {
    const char* name;
    DWORD kept;  // the volume of the last run
    std::vector<WPARAM> keys;
    std::vector<int> after;  // the volume after each key
};

const VolumeCase volumeCases[] = {
    {"UpStepsUp", 100, {VK_UP, VK_UP}, {100 + VOLUME_STEP, 100 + 2 * VOLUME_STEP}},
    {"DownStepsDown", 100, {VK_DOWN}, {100 - VOLUME_STEP}},
    {"UpStopsAtTheTop", kTop - VOLUME_STEP / 2, {VK_UP, VK_UP}, {kTop, kTop}},
    {"DownStopsAtSilence", VOLUME_STEP / 2, {VK_DOWN, VK_DOWN, VK_UP}, {0, 0, VOLUME_STEP}},
};

class VolumeKeys : public PlayerRun, public testing::WithParamInterface<VolumeCase> {
protected:
    // The volume and the graph's volume of each trace line about it, in order.
    std::vector<std::pair<int, int>> volumesTraced() {
        std::vector<std::pair<int, int>> volumes;
        for (const std::string& line : linesStarting("QuintaroUi playback: volume ")) {
            int volume = -1, graph = -1;
            if (std::sscanf(line.c_str(), "QuintaroUi playback: volume %d, the graph's %d", &volume, &graph) == 2)
                volumes.emplace_back(volume, graph);
        }
        return volumes;
    }
    int volumeBar() const { return int(SendMessageA(GetDlgItem(window_, VOLUME_BAR_ID), TBM_GETPOS, 0, 0)); }
};

TEST_P(VolumeKeys, EachKeyReachesTheGraphWithinTheLimits) {
    const VolumeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(keepVolume(c.kept));
    // With sound through the own AC-3 decoder and the DirectSound renderer.
    ASSERT_NO_FATAL_FAILURE(startPlayer("\"" + media("player\\counter.vob") + "\"", "QuintaroUi playback: playing "));
    // The kept volume went to the graph as the file opened.
    ASSERT_EQ(volumesTraced().size(), 1u);
    EXPECT_EQ(volumesTraced()[0], std::make_pair(int(c.kept), int(c.kept)));
    EXPECT_TRUE(waitFor([&] { return volumeBar() == int(c.kept); }, 10000)) << "the bar shows " << volumeBar();
    for (size_t i = 0; i < c.keys.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "key " << i + 1);
        press(c.keys[i]);
        ASSERT_TRUE(waitFor([&] { return volumesTraced().size() > i + 1; }, 20000)) << "no volume traced after the key";
        EXPECT_EQ(volumesTraced()[i + 1], std::make_pair(c.after[i], c.after[i]));
        EXPECT_TRUE(waitFor([&] { return volumeBar() == c.after[i]; }, 10000)) << "the bar shows " << volumeBar();
    }
    PostMessageA(window_, WM_CLOSE, 0, 0);
    ASSERT_EQ(process_->exitCode(30000), 0);
    EXPECT_EQ(keptVolume(), c.after.back()) << "not kept for the next start";
}

INSTANTIATE_TEST_SUITE_P(Keys, VolumeKeys, testing::ValuesIn(volumeCases),
                         [](const testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

}  // namespace
