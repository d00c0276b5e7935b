// 257 packages beside the program: the table keeps 256 of them and the
// last one found is not loaded at all, so nothing is stored past the table.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../../framework/nx_frame.h"

namespace {
int loadedCopies() {
    int loaded = 0;
    for (int i = 0; i < 257; ++i) {
        char name[32];
        snprintf(name, sizeof name, "package%03d.dll", i);
        loaded += GetModuleHandleA(name) != nullptr;
    }
    return loaded;
}
}  // namespace

TEST(Framework, TheTableHoldsAtMost256Packages) {
    initFramework();
    EXPECT_EQ(connectedPackageCount(), MAX_PACKAGES);
    EXPECT_EQ(loadedCopies(), MAX_PACKAGES);
    shutdownFramework();
    EXPECT_EQ(connectedPackageCount(), 0);
    EXPECT_EQ(loadedCopies(), 0);
}
