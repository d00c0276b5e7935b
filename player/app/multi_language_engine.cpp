/*
 * Keeps a settings store opened on a language file. applyLanguage tells each listener in the
 * chain, then synchronises strings under the section "Strings". A translation found replaces the
 * string's text; a missing key is written back with the current text, so the file gains it.
 * Listeners form a singly linked chain through their next field.
 */
#include "multi_language_engine.h"

#include "../framework/localized_string.h"
#include "../framework/nx_frame.h"

namespace {
constexpr size_t TRANSLATION_BUFFER_SIZE = 1024;
constexpr size_t ESCAPED_TEXT_SIZE = 4096;
}  // namespace

MultiLanguageEngineImpl::~MultiLanguageEngineImpl() {
    if (store_) store_->release();
}

bool MultiLanguageEngineImpl::init() {
    store_ = static_cast<SettingsStore*>(services().createComponent(COMPONENT_ID_SETTINGS_STORE));
    if (!store_) return false;
    listeners_ = nullptr;
    return true;
}

void MultiLanguageEngineImpl::setLanguageFile(const char* path) { store_->open(SETTINGS_MODE_INI, path); }

void MultiLanguageEngineImpl::applyLanguage() {
    for (LanguageListener* listener = listeners_; listener; listener = listener->next) listener->onLanguageChanged();
    synchroniseStrings();
}

void MultiLanguageEngineImpl::synchroniseStrings() {
    store_->setSection("Strings");
    LocalizedString* strings = nullptr;
    services().getStrings(&strings);
    for (LocalizedString* string = strings; string; string = string->next) {
        char id[LOCALIZED_STRING_ID_SIZE];
        string->getId(id);
        char value[TRANSLATION_BUFFER_SIZE];
        // The translation is read into a 1024-byte buffer.
        if (store_->readString(id, value)) {
            string->setText(value);
        } else {
            char escaped[ESCAPED_TEXT_SIZE];
            // Line feeds are escaped so the text stays on one INI line. The key is written only
            // when escapeLineFeeds succeeds within 4096 bytes.
            if (escapeLineFeeds(string->getText(), escaped, sizeof escaped)) store_->writeString(id, escaped);
        }
    }
}

void MultiLanguageEngineImpl::addListener(LanguageListener* listener) {
    // New listeners go at the tail, so they are told in the order they were added. Each is given
    // the store and told at once.
    LanguageListener** link = &listeners_;
    while (*link) link = &(*link)->next;
    *link = listener;
    listener->store = store_;
    listener->onLanguageChanged();
}

void MultiLanguageEngineImpl::removeListener(LanguageListener* listener) {
    // Only the first match is unlinked. The removed listener's own next is left as it was, and a
    // listener not in the chain changes nothing.
    for (LanguageListener** link = &listeners_; *link; link = &(*link)->next) {
        if (*link == listener) {
            *link = listener->next;
            return;
        }
    }
}
