// The component tests run with the framework started, as the program runs
// them: no packages lie beside this test program.
#include <gtest/gtest.h>

#include "../../framework/nx_frame.h"

namespace {
// Starts the framework once, before any test of this program runs; the records and services the
// tests read exist only after initFramework.
class StartedFramework : public testing::Environment {
public:
    void SetUp() override { initFramework(); }
};
const auto* environment = testing::AddGlobalTestEnvironment(new StartedFramework);
}  // namespace

TEST(Framework, WithoutPackagesTheRecordsStandInReverseRegistrarOrder) {
    std::vector<uint32_t> ids;
    // Follows each record's next link from the head until null, so ids holds the list in its
    // stored order.
    for (const ComponentRecord* record = priorityListHead(); record; record = record->next) {
        ids.push_back(record->id);
        EXPECT_EQ(record->priority, PROGRAM_RECORD_PRIORITY);
        EXPECT_EQ(record->available, 1);
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{COMPONENT_ID_APP_INSTANCE_ENGINE, COMPONENT_ID_DOWNLOADER,
                                          COMPONENT_ID_SNAPSHOT_WRITER, COMPONENT_ID_DVD_PLAYBACK_ENGINE,
                                          COMPONENT_ID_SYSTEM_UTILITIES, COMPONENT_ID_FILE_PLAYBACK_ENGINE,
                                          COMPONENT_ID_SETTINGS_STORE, COMPONENT_ID_MULTI_LANGUAGE_ENGINE}));
    EXPECT_EQ(connectedPackageCount(), 0);
    // With no package connected, no record supplies the main user interface, so its creation
    // yields null.
    EXPECT_EQ(createComponent(COMPONENT_ID_MAIN_UI), nullptr);
}
