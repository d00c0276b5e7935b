// After every kernel entry point and every core entry that runs kernels, the
// x87 register file must be empty again: on 32-bit builds the kernels use the
// MMX registers, which alias the x87 stack, and floating-point code after a
// missing emms computes NaN on a real processor. The emulator computes the
// right value there but keeps the tag word as the processor does, so reading
// it catches the missing emms where the arithmetic cannot.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/packed_state/entry_table.h"
#include "tests/packed_state/x87_tag_word.h"

namespace packed_state {

void expectPackedStateClear(const std::string& after) {
    const uint16_t tag = x87TagWord();
    if (tag != kAllRegistersEmpty) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", tag);
        ADD_FAILURE() << "x87 tag word " << hex << " after " << after << ": the MMX state was left in use";
        asm volatile("emms");  // so the next check tells about its own call only
    }
}

std::string mediaFile(const std::string& name) {
    const char* dir = std::getenv("QUINTARO_MEDIA");
    const std::string path = std::string(dir ? dir : "build/media") + "/" + name;
    if (!std::ifstream(path)) {
        ADD_FAILURE() << "missing corpus file " << path;
        return {};
    }
    return path;
}

std::vector<unsigned char> readMediaFile(const std::string& name) {
    const std::string path = mediaFile(name);
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

std::vector<Entry> allEntries() {
    std::vector<Entry> all;
    for (auto table : {videoEngineEntries, converterEntries, ac3Entries, snapshotEntries}) {
        std::vector<Entry> part = table();
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The probe itself: an MMX instruction marks the registers in use and emms
// empties them. Without this the test below could pass by reading nothing.
TEST(X87TagWord, SeesMmxInstructionsAndEmms) {
    ASSERT_EQ(x87TagWord(), kAllRegistersEmpty);
    asm volatile("pxor %%mm0, %%mm0" ::: "memory");
    EXPECT_NE(x87TagWord(), kAllRegistersEmpty);
    asm volatile("emms");
    EXPECT_EQ(x87TagWord(), kAllRegistersEmpty);
}

class PackedStateAfter : public ::testing::TestWithParam<Entry> {};

TEST_P(PackedStateAfter, IsClear) {
    const Entry& entry = GetParam();
    ASSERT_EQ(x87TagWord(), kAllRegistersEmpty) << "in use before the entry ran";
    entry.run();
    if (entry.clearedByOwner) entry.clearedByOwner();
    expectPackedStateClear(entry.name);
}

INSTANTIATE_TEST_SUITE_P(Entries, PackedStateAfter, ::testing::ValuesIn(allEntries()),
                         [](const ::testing::TestParamInfo<Entry>& info) { return info.param.name; });

}  // namespace
}  // namespace packed_state
