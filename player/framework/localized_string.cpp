/*
 * Each LocalizedString constructor derives an id from the default text and appends the string to
 * the end of a chain. setText replaces the heap-held translation with a copy in which each
 * backslash-n becomes a line feed. getText prefers that copy over the default. escapeLineFeeds
 * does the reverse conversion for writing a language file.
 */
#include "localized_string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

StringChain& programStringChain() {
    // constinit makes the head null before any static string's constructor runs, whatever order
    // the translation units initialise in.
    static constinit StringChain chain{nullptr};
    return chain;
}

void makeLocalizedStringId(const char* text, char out[LOCALIZED_STRING_ID_SIZE]) {
    size_t length = std::strlen(text);
    uint32_t sum = 0;
    // For example, "ab" has length 2 and sum 1*97 + 2*98 = 293 = 0x125, giving "STR_020125".
    for (size_t i = 0; i < length; ++i) sum += static_cast<uint32_t>(i + 1) * static_cast<unsigned char>(text[i]);
    std::snprintf(out, LOCALIZED_STRING_ID_SIZE, "STR_%02X%04X", static_cast<unsigned>(length & 0xFF),
                  static_cast<unsigned>(sum & 0xFFFF));
}

LocalizedString::LocalizedString(StringChain& chain, const char* defaultText)
    : next(nullptr), defaultText_(defaultText), translation_(nullptr) {
    makeLocalizedStringId(defaultText, id_);
    LocalizedString** link = &chain.head;
    while (*link) link = &(*link)->next;
    *link = this;
}

LocalizedString::~LocalizedString() { std::free(translation_); }

void LocalizedString::setText(const char* text) {
    // The old translation is freed first. If the allocation below fails, getText falls back to the
    // default text.
    std::free(translation_);
    translation_ = nullptr;
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return;
    char* out = copy;
    for (size_t i = 0; i < length; ++i) {
        // At the last character, text[i + 1] is the terminating zero, so the check stays within
        // the string.
        if (text[i] == '\\' && text[i + 1] == 'n') {
            *out++ = '\n';
            ++i;
        } else {
            *out++ = text[i];
        }
    }
    *out = '\0';
    translation_ = copy;
}

void LocalizedString::getId(char* out) { std::memcpy(out, id_, 11); }

const char* LocalizedString::getText() { return translation_ ? translation_ : defaultText_; }

bool escapeLineFeeds(const char* text, char* out, size_t outSize) {
    size_t used = 0;
    for (; *text; ++text) {
        size_t need = *text == '\n' ? 2 : 1;
        // Using >= keeps a byte for the zero. With outSize 3, "a\n" needs 1 + 2 = 3 and is
        // refused.
        if (used + need >= outSize) return false;
        if (*text == '\n') {
            out[used++] = '\\';
            out[used++] = 'n';
        } else {
            out[used++] = *text;
        }
    }
    out[used] = '\0';
    return true;
}
