// Fuzz target for what the player does with a language file's texts: each
// line of the input (after the schedule bytes) is a translation as the
// settings store reads it, given to a localized string (its "\n" escapes
// turned into line feeds), written back escaped as the engine completes the
// file (into a buffer of any size) and read again, which must give the same
// text; the ids of default texts, and the one texts that carry a number
// ("Stream %d") filled in as the UI package fills them; and each line as a
// string value the registry hands back into a settings field, of any
// reported size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "fuzz_schedule.h"
#include "localized_string.h"
#include "number_text.h"
#include "stored_string.h"

namespace {
struct Text final : LocalizedString {
    using LocalizedString::LocalizedString;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < fuzzing::kScheduleBytes) return 0;
    fuzzing::Schedule s(data, size);
    // The store reads at most a field's worth of bytes per value, ending in
    // a zero; each line here is a value.
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = fuzzing::kScheduleBytes; i < size; ++i) {
        char c = char(data[i]);
        if (c == '\n' || c == '\0') {
            lines.push_back(line);
            line.clear();
        } else if (line.size() < 1023) {
            line += c;
        }
    }
    lines.push_back(line);

    StringChain chain{nullptr};
    std::vector<std::string> defaults;  // the strings keep pointers to their texts
    defaults.reserve(lines.size());
    for (const std::string& l : lines) defaults.push_back(l);
    std::deque<Text> strings;
    for (const std::string& d : defaults) strings.emplace_back(chain, d.c_str());

    // The settings store's field (SETTINGS_FIELD_SIZE, in a Windows header).
    constexpr uint32_t kField = 260;
    for (const std::string& l : lines) {
        std::vector<char> field(kField);
        const size_t bytes = std::min(l.size(), field.size());
        std::copy(l.begin(), l.begin() + bytes, field.begin());
        const size_t reported = s.oneIn(4) ? s.range(0, kField + 8) : bytes;
        if (terminateStoredString(field.data(), reported, field.size()) &&
            std::memchr(field.data(), 0, field.size()) == nullptr)
            __builtin_trap();  // a value taken as fitting without its zero in the field
    }

    for (size_t i = 0; i < strings.size(); ++i) {
        LocalizedString& str = strings[i];
        char id[LOCALIZED_STRING_ID_SIZE];
        str.getId(id);
        if (std::strlen(id) != 10) __builtin_trap();  // "STR_" and six hex digits
        str.setText(lines[(i + s.range(0, 3)) % lines.size()].c_str());
        const std::string text = str.getText();
        std::vector<char> escaped(s.length(4096));
        if (escapeLineFeeds(text.c_str(), escaped.data(), escaped.size())) {
            Text again(chain, defaults[i].c_str());
            again.setText(escaped.data());
            if (text != again.getText()) __builtin_trap();  // the file would change the text
        }
        const int number = int(s.next());
        const std::string named = withNumber(text.c_str(), number);
        if (text.find('%') == std::string::npos && named != text) __builtin_trap();
    }
    return 0;
}
