// The x87 tag word, read the way a debugger would: with fnstenv, then the
// environment put back (fnstenv masks every exception as a side effect).
// 0xFFFF means all eight registers empty. Any MMX instruction marks them all
// in use until emms, and on a real processor the next x87 instruction then
// finds a full stack and computes NaN: so after any routine that may run
// floating-point code next, the word must read 0xFFFF.
#pragma once

#include <cstdint>

namespace packed_state {

constexpr uint16_t kAllRegistersEmpty = 0xFFFF;

struct X87Environment {
    uint16_t control, reserved0;
    uint16_t status, reserved1;
    uint16_t tag, reserved2;
    uint32_t instructionPointer, instructionSelector, operandPointer, operandSelector;
};
static_assert(sizeof(X87Environment) == 28);

inline uint16_t x87TagWord() {
    X87Environment env;
    asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(env));
    return env.tag;
}

}  // namespace packed_state
