// The engine tests run with the framework started, as the program runs them,
// and with COM initialised on the main thread.
#include <windows.h>

#include <gtest/gtest.h>

#include "../../framework/nx_frame.h"

namespace {
class StartedFramework : public testing::Environment {
public:
    void SetUp() override {
        CoInitialize(nullptr);
        initFramework();
    }
    void TearDown() override {
        shutdownFramework();
        CoUninitialize();
    }
};
const auto* environment = testing::AddGlobalTestEnvironment(new StartedFramework);
}  // namespace
