// A user-visible text: a built-in English default, an id derived from it,
// and the translation the language file gives it. Packages build theirs
// with the same layout; the operations table is setText, getId, getText.
#pragma once

#include <cstddef>
#include <cstdint>

class LocalizedString;

// A chain of static strings, filled by their constructors before WinMain
// and handed to addStrings as a whole.
struct StringChain {
    LocalizedString* head;
};

// The program's own chain, handed over by connectProgram.
StringChain& programStringChain();

constexpr size_t LOCALIZED_STRING_ID_SIZE = 12;

class LocalizedString {
public:
    // Appends the string to the end of the chain.
    LocalizedString(StringChain& chain, const char* defaultText);
    ~LocalizedString();
    LocalizedString(const LocalizedString&) = delete;
    LocalizedString& operator=(const LocalizedString&) = delete;

    // Stores a translation; each backslash directly followed by n becomes a line feed.
    virtual void setText(const char* text);
    // Copies the id with its terminating zero (at least 11 bytes).
    virtual void getId(char* out);
    // The translation when there is one, else the default text.
    virtual const char* getText();

    LocalizedString* next;

private:
    const char* defaultText_;
    char* translation_;
    char id_[LOCALIZED_STRING_ID_SIZE];
};

// "STR_" with the length modulo 256 and the position-weighted byte sum
// modulo 65536, as upper-case hex: 11 bytes with the zero.
void makeLocalizedStringId(const char* text, char out[LOCALIZED_STRING_ID_SIZE]);

// The inverse of setText's conversion: each line feed written back as
// backslash and n, so that a translation fits on one line of a language file
// and reads back the same. False when the text does not fit out.
bool escapeLineFeeds(const char* text, char* out, size_t outSize);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(LocalizedString) == 28, "table, next, default, translation, 12-byte id");
#endif
