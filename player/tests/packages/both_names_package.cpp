// Exports both entry names, each registering its own record, so the test
// sees which one the loader called.
#include <windows.h>

#include "../../framework/component.h"

namespace {
ComponentRecord decoratedRecord = {nullptr, nullptr, nullptr, nullptr, 1, 0x7101, 0};
ComponentRecord plainRecord = {nullptr, nullptr, nullptr, nullptr, 1, 0x7102, 0};
}  // namespace

extern "C" void WINAPI connectDecorated(const ServiceTable* table) { table->registerComponent(&decoratedRecord); }
extern "C" void WINAPI connectPlain(const ServiceTable* table) { table->registerComponent(&plainRecord); }
