// The slot a virtual operation occupies in the table packages call by
// position: this compiler's pointer to a virtual member holds 1 + its byte
// offset in the table (-1 for a member that is not virtual).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <class F>
long slotOf(F member) {
    struct Raw {
        uintptr_t ptr;
        ptrdiff_t adjust;
    } raw;
    static_assert(sizeof(F) == sizeof(Raw), "a pointer to member of two words");
    std::memcpy(&raw, &member, sizeof raw);
    return (raw.ptr & 1) ? long((raw.ptr - 1) / sizeof(void*)) : -1;
}
