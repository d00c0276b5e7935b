// The class-1 road of the file engine (".DAT", ".MPG", ".M1V", ".MPEG"): the
// Color Space Converter and the outside MPEG-1 filter added before the file
// is rendered, and brightness through that filter's control. Test-only
// stand-ins under both class ids (class1_filters/) record what the engine
// does to them; they are registered in this program's own Wine prefix only.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <vector>

#include "class1_filters/class1_record.h"
#include "harness/message_pump.h"
#include "player/engines/file_playback_engine.h"
#include "player/engines/mpeg1_helper_control.h"
#include "player/framework/nx_frame.h"
#include "test_files.h"
#include "test_host.h"

namespace {

constexpr char kStandIns[] = "player/engines/tests/file_engine_class1_bin/Class1Filters.ax";

Class1Record* standInRecord() {
    static HMODULE module = LoadLibraryA((env("QUINTARO_BUILD") + "/" + kStandIns).c_str());
    if (!module) return nullptr;
    auto entry = reinterpret_cast<Class1RecordEntry>(reinterpret_cast<void*>(GetProcAddress(module, "class1Record")));
    return entry ? entry() : nullptr;
}

bool graphHolds(const CLSID& clsid) {
    IGraphBuilder* graph = liveGraph();
    if (!graph) return false;
    bool found = false;
    IEnumFilters* filters = nullptr;
    if (SUCCEEDED(graph->EnumFilters(&filters))) {
        for (IBaseFilter* f = nullptr; filters->Next(1, &f, nullptr) == S_OK; f->Release()) {
            CLSID id = GUID_NULL;
            f->GetClassID(&id);
            found = found || id == clsid;
        }
        filters->Release();
    }
    graph->Release();
    return found;
}

class Class1Road : public ::testing::Test {
protected:
    void SetUp() override {
        if (env("QUINTARO_FILE_FIXTURES").empty()) GTEST_SKIP() << "QUINTARO_FILE_FIXTURES is not set";
        // The stand-ins take the platform's class ids: never in a shared prefix.
        if (env("QUINTARO_WINE_TREE").empty()) GTEST_SKIP() << "runs only in its own Wine prefix";
        static const bool registered = registerLibrary(kStandIns) == S_OK;
        ASSERT_TRUE(registered);
        record = standInRecord();
        ASSERT_TRUE(record);
        *record = Class1Record{};
        engine = createEngineWithTestHosts();
        ASSERT_TRUE(engine);
    }
    void TearDown() override {
        if (engine) engine->release();
        EXPECT_EQ(hostRecord().hostsAlive, 0);
        // The engine kept no reference of its own to either filter.
        if (record) {
            EXPECT_EQ(record->alive, 0);
        }
    }

    std::vector<int> events() const { return {record->events, record->events + record->eventCount}; }

    Class1Record* record = nullptr;
    FilePlaybackEngine* engine = nullptr;
};

}  // namespace

TEST_F(Class1Road, ConverterThenHelperAreAddedAndTheFirstFailureEndsTheAdding) {
    const std::string movie = copyAs(fixtureFile("clip.mpg"), "movie.mpg");
    const struct {
        const char* what;
        bool refuseConverter, refuseHelper, helperRefusesGraph, helperRefusesControl;
        std::vector<int> events;  // up to the end of open
        bool brightness;          // reaches the helper
    } cases[] = {
        {"both there",
         false,
         false,
         false,
         false,
         {kConverterCreated, kConverterJoined, kHelperCreated, kHelperJoined, kHelperControlGiven},
         true},
        {"no converter: the helper is not tried", true, false, false, false, {}, false},
        {"no helper", false, true, false, false, {kConverterCreated, kConverterJoined}, false},
        {"the graph refuses the helper: its control is not asked for",
         false,
         false,
         true,
         false,
         {kConverterCreated, kConverterJoined, kHelperCreated, kHelperJoinRefused},
         false},
        {"the helper offers no control",
         false,
         false,
         false,
         true,
         {kConverterCreated, kConverterJoined, kHelperCreated, kHelperJoined, kHelperControlRefused},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        *record = Class1Record{};
        record->refuseConverter = c.refuseConverter;
        record->refuseHelper = c.refuseHelper;
        record->helperRefusesGraph = c.helperRefusesGraph;
        record->helperRefusesControl = c.helperRefusesControl;
        hostRecord().commands.clear();
        // Missing filters never fail open.
        ASSERT_TRUE(engine->open(movie.c_str()));
        EXPECT_EQ(engine->getFileClass(), FILE_CLASS_MPEG1);
        EXPECT_EQ(events(), c.events);
        const auto joined = [&](int event) {
            for (int e : c.events)
                if (e == event) return true;
            return false;
        };
        EXPECT_EQ(graphHolds(CLSID_ColorSpaceConverter), joined(kConverterJoined));
        EXPECT_EQ(graphHolds(CLSID_Mpeg1HelperFilter), joined(kHelperJoined));
        EXPECT_EQ(engine->getBrightness() >= 0, c.brightness);
        // The graph with the stand-ins in it plays the file to its end.
        engine->play();
        EXPECT_TRUE(pumpMessagesUntil([&] { return completionsPosted() > 0; }, 30000))
            << "no end of playback within 30 s";
        engine->close();
        // The filters left with the graph, and with them their last reference.
        EXPECT_EQ(record->alive, 0);
    }
}

TEST_F(Class1Road, BrightnessGoesToTheHelperOffsetBy127) {
    for (const char* name : {"movie.mpg", "AVSEQ01.DAT", "clip.MPEG", "clip.m1v"}) {
        SCOPED_TRACE(name);
        *record = Class1Record{};
        const std::string path = copyAs(fixtureFile("clip.mpg"), name);
        ASSERT_TRUE(engine->open(path.c_str()));
        ASSERT_EQ(engine->getFileClass(), FILE_CLASS_MPEG1);
        EXPECT_EQ(engine->getBrightness(), 127);  // the helper's 0
        const struct {
            int set;
            signed char helper;  // what the helper is given
        } sets[] = {{127, 0}, {0, -127}, {254, 127}, {200, 73}, {100, -27}};
        for (const auto& s : sets) {
            engine->setBrightness(s.set);
            EXPECT_EQ(record->brightness, s.helper) << s.set;
            EXPECT_EQ(engine->getBrightness(), s.set) << s.set;
        }
        record->brightness = -20;
        EXPECT_EQ(engine->getBrightness(), 107);
        // The helper serves brightness alone.
        const int calls = record->brightnessCalls;
        engine->setContrast(100);
        EXPECT_EQ(engine->getContrast(), -1);
        engine->setFlip(1);
        EXPECT_EQ(engine->getFlip(), 0);
        EXPECT_EQ(engine->getStrideAdjust(), 0);
        EXPECT_EQ(engine->areDecoderPinsConnected(), 0);
        EXPECT_EQ(record->brightnessCalls, calls);
        engine->close();
        DeleteFileA(path.c_str());
    }
}

TEST_F(Class1Road, OtherClassesDoNotReachTheHelper) {
    const struct {
        const char* what;
        std::string path;
        int fileClass;
        bool standInsAdded;
    } cases[] = {
        // Added by the extension, but the video test finds no picture.
        {"an .mpg of sound alone", copyAs(fixtureFile("sound.mpg"), "sound.mpg"), FILE_CLASS_AUDIO_ONLY, true},
        {"an .avi", fixtureFile("clip.avi"), FILE_CLASS_VIDEO, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        *record = Class1Record{};
        ASSERT_TRUE(engine->open(c.path.c_str()));
        EXPECT_EQ(engine->getFileClass(), c.fileClass);
        EXPECT_EQ(record->eventCount > 0, c.standInsAdded);
        EXPECT_EQ(engine->getBrightness(), -1);
        engine->setBrightness(200);
        EXPECT_EQ(record->brightnessCalls, 0);
        engine->close();
    }
}
