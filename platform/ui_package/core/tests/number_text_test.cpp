#include <gtest/gtest.h>

#include "number_text.h"

namespace {

// A language file's translation of "Stream %d" is text, never a format: a
// translation holding printf conversions comes out as it stands.
TEST(NumberText, TranslationsCarryTheNumberAndNothingElse) {
    struct {
        const char* name;
        const char* text;
        int number;
        const char* out;
    } cases[] = {
        {"default", "Stream %d", 2, "Stream 2"},
        {"translated", "Tonspur %d", 12, "Tonspur 12"},
        {"number first", "%d. Spur", 3, "3. Spur"},
        {"percent sign", "%d %% Spur", 1, "1 % Spur"},
        {"conversions of a hostile file", "%s%n%x%p", 2, "%s%n%x%p"},
        {"a second number", "%d of %d", 4, "4 of %d"},
        {"no number", "Stream", 5, "Stream"},
        {"lone percent at the end", "Stream %", 5, "Stream %"},
        {"negative", "Stream %d", -1, "Stream -1"},
        {"empty", "", 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(withNumber(c.text, c.number), c.out) << c.name;
}

}  // namespace
