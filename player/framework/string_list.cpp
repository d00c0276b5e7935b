// The process-wide list of localized strings: whole chains are prepended, so
// the chain added last comes first and each keeps its own order.
#include "localized_string.h"
#include "nx_frame.h"

namespace {
constinit LocalizedString* head = nullptr;
}

void addStrings(LocalizedString* chain) {
    if (!chain) return;
    LocalizedString* last = chain;
    while (last->next) last = last->next;
    last->next = head;
    head = chain;
}

LocalizedString** getStrings(LocalizedString** out) {
    *out = head;
    return out;
}
