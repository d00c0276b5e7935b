// String ids and the escape conversions against plain models, on random
// texts with high bytes, lengths past 256 and sums past 65536.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "localized_string.h"
#include "nx_frame.h"

namespace {

// The reference id: each byte as unsigned times its 1-based position is summed, then the length
// modulo 256 is printed as two hex digits and the sum modulo 65536 as four. Example: "ab" gives
// 1*97 + 2*98 = 293 = 0x125, so "STR_020125".
std::string modelId(const std::string& text) {
    unsigned long long sum = 0;
    for (size_t i = 0; i < text.size(); ++i) sum += (i + 1) * static_cast<unsigned char>(text[i]);
    char id[16];
    std::snprintf(id, sizeof id, "STR_%02X%04X", static_cast<unsigned>(text.size() % 256),
                  static_cast<unsigned>(sum % 65536));
    return id;
}

// The reference for setText: each backslash followed by n becomes one line feed, and both
// characters are consumed. A lone backslash, or one at the end, is kept as it is.
std::string modelSetText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string randomText(std::mt19937& random, const std::string& alphabet, size_t maxLength) {
    // The length is uniform over 0..maxLength inclusive, so empty texts are tested too.
    std::string text(random() % (maxLength + 1), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    return text;
}

}  // namespace

TEST(LocalizedStringCore, IdsMatchTheModel) {
    std::mt19937 random(4);
    std::string bytes;
    // Only bytes 1..255 are used, since a zero would end the C string early.
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    for (int round = 0; round < 300; ++round) {
        std::string text = randomText(random, bytes, 700);
        char id[LOCALIZED_STRING_ID_SIZE];
        makeLocalizedStringId(text.c_str(), id);
        ASSERT_EQ(std::string(id), modelId(text)) << text.size();
    }
}

TEST(LocalizedStringCore, SetTextAndEscapeMatchTheModels) {
    std::mt19937 random(5);
    StringChain chain{nullptr};
    LocalizedString string(chain, "default");
    for (int round = 0; round < 500; ++round) {
        // The alphabet mixes backslashes, n and real line feeds, so escape pairs, lone backslashes
        // and raw line feeds all occur.
        std::string text = randomText(random, "\\nab\n", 40);
        string.setText(text.c_str());
        ASSERT_EQ(std::string(string.getText()), modelSetText(text)) << text;

        // Escaping then reading back gives the text again whenever it holds
        // no backslash of its own.
        std::string plain = randomText(random, "ab\n ", 40);
        char escaped[128];
        // 128 bytes is enough: 40 characters at two bytes each, plus the zero.
        ASSERT_TRUE(escapeLineFeeds(plain.c_str(), escaped, sizeof escaped));
        EXPECT_EQ(std::string(escaped).find('\n'), std::string::npos);
        string.setText(escaped);
        ASSERT_EQ(std::string(string.getText()), plain);
    }
}

TEST(LocalizedStringCore, EscapeIsBoundedByItsBuffer) {
    char out[8];
    // Eight bytes hold seven characters and the zero. "123456\n" escapes to eight characters, one
    // too many, while "12345\n" escapes to exactly seven.
    EXPECT_TRUE(escapeLineFeeds("1234567", out, sizeof out));
    EXPECT_FALSE(escapeLineFeeds("12345678", out, sizeof out));
    EXPECT_FALSE(escapeLineFeeds("123456\n", out, sizeof out));
    EXPECT_TRUE(escapeLineFeeds("12345\n", out, sizeof out));
    EXPECT_STREQ(out, "12345\\n");
}

TEST(LocalizedStringCore, StringsListPrependsWholeChains) {
    // Static: they stay in the process-wide list.
    static StringChain x{nullptr}, y{nullptr};
    static LocalizedString x1(x, "X1"), x2(x, "X2"), y1(y, "Y1");
    // The head before the additions, which x's last string must link to.
    LocalizedString* older = nullptr;
    getStrings(&older);
    addStrings(x.head);
    addStrings(y.head);
    LocalizedString* head = nullptr;
    getStrings(&head);
    // Chain y was added last, so it comes first and links on to chain x.
    EXPECT_EQ(head, &y1);
    EXPECT_EQ(y1.next, &x1);
    EXPECT_EQ(x2.next, older);
}
