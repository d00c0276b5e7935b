#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stored_string.h"

namespace {

// Registry string values come back with or without their zero, and may be
// as long as the whole field.
TEST(StoredString, TerminatedInTheFieldOrRefused) {
    struct {
        const char* name;
        std::string bytes;  // what the registry wrote into the field
        size_t size;        // the size it reported
        bool fits;
        const char* text;
    } cases[] = {
        {"with its zero", std::string("abc\0", 4), 4, true, "abc"},
        {"without its zero", "abc", 3, true, "abc"},
        {"empty", "", 0, true, ""},
        {"fills the field with its zero", std::string(7, 'x') + '\0', 8, true, "xxxxxxx"},
        {"fills the field without a zero", std::string(8, 'x'), 8, false, ""},
        {"larger than the field", std::string(8, 'x'), 9, false, ""},
    };
    for (const auto& c : cases) {
        std::vector<char> field(8, '#');
        std::copy(c.bytes.begin(), c.bytes.end(), field.begin());
        EXPECT_EQ(terminateStoredString(field.data(), c.size, field.size()), c.fits) << c.name;
        EXPECT_STREQ(field.data(), c.text) << c.name;
    }
}

}  // namespace
