// WinMain's roads when a component is missing. Each case runs in a process
// of its own (the framework starts once per process); the boxes go to a
// recorder so that nothing waits for a click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../app/app_instance_engine.h"
#include "../../app/multi_language_engine.h"
#include "../../app/player_main.h"
#include "../../framework/nx_frame.h"

namespace {

std::vector<std::string> boxes;
void recordBox(const char* text) { boxes.push_back(text); }

void runWithout(uint32_t disabledId) {
    boxes.clear();
    setStartupErrorReporter(recordBox);
    if (disabledId) {
        initFramework();  // WinMain's own call then returns at once
        findComponent(disabledId)->available = 0;
    }
    EXPECT_EQ(runPlayer(GetModuleHandleA(nullptr), "C:\\VIDEO_TS\\VIDEO_TS.IFO"), 0);
}

void expectEverythingGivenBack() {
    EXPECT_EQ(AppInstanceEngineImpl::instance(), nullptr);
    EXPECT_EQ(MultiLanguageEngineImpl::instance(), nullptr);
    EXPECT_FALSE(firstInstanceRunningFlag());
    EXPECT_EQ(publishedMainWindow(), nullptr);
    EXPECT_EQ(createComponent(COMPONENT_ID_SETTINGS_STORE), nullptr);  // framework shut down
}

}  // namespace

TEST(Startup, WithoutMainUiTheThirdBoxAndAnOrderlyEnd) {
    runWithout(0);
    EXPECT_EQ(boxes, std::vector<std::string>{"Can not create MUI instance... exit now..."});
    expectEverythingGivenBack();
    // COM was given back too: this thread can start it afresh.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST(Startup, WithoutAppInstanceEngineTheFirstBox) {
    runWithout(COMPONENT_ID_APP_INSTANCE_ENGINE);
    EXPECT_EQ(boxes, std::vector<std::string>{"Can not init appinstance engine... exit now..."});
    expectEverythingGivenBack();
}

TEST(Startup, WithoutMultiLanguageEngineTheSecondBoxAndTheFlagGivenBack) {
    runWithout(COMPONENT_ID_MULTI_LANGUAGE_ENGINE);
    EXPECT_EQ(boxes, std::vector<std::string>{"Can not init MultiLanguage engine... exit now..."});
    expectEverythingGivenBack();
}
