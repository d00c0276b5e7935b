// A package whose records show the init and exit order: three of the
// program's own priority registered A, B, C, one above and one below it.
#include <windows.h>

#include <string>

#include "../../framework/component.h"

namespace {
std::string hookLog;

template <char Name>
bool initHook() {
    hookLog += std::string("init ") + Name + ";";
    return Name != 'F';  // F's hook fails: the class is unavailable
}
template <char Name>
void exitHook() {
    hookLog += std::string("exit ") + Name + ";";
}

class Dummy final : public Component {
public:
    void destroy() override { delete this; }
    int32_t addRef() override { return ++refCount; }
    int32_t release() override {
        int32_t left = --refCount;
        if (left <= 0) destroy();
        return left;
    }
    bool init() override { return true; }
};
Component* createDummy() { return new Dummy; }

ComponentRecord records[] = {
    {nullptr, initHook<'A'>, exitHook<'A'>, createDummy, 0x80000000u, 0x7001, 0},
    {nullptr, initHook<'B'>, exitHook<'B'>, createDummy, 0x80000000u, 0x7002, 0},
    {nullptr, initHook<'C'>, exitHook<'C'>, createDummy, 0x80000000u, 0x7003, 0},
    {nullptr, initHook<'H'>, exitHook<'H'>, createDummy, 0x80000001u, 0x7004, 0},
    {nullptr, initHook<'L'>, exitHook<'L'>, createDummy, 0x7FFFFFFFu, 0x7005, 0},
    {nullptr, initHook<'F'>, exitHook<'F'>, createDummy, 0x10u, 0x7006, 0},
    {nullptr, nullptr, nullptr, createDummy, 0x11u, 0x7007, 0},  // no hooks: available
    {nullptr, nullptr, nullptr, nullptr, 0x12u, 0x7008, 0},      // no factory
};
}  // namespace

extern "C" __declspec(dllexport) const char* orderPackageLog() { return hookLog.c_str(); }

extern "C" __declspec(dllexport) void WINAPI Nx_ConnectPackage(const ServiceTable* table) {
    for (ComponentRecord& record : records) table->registerComponent(&record);
}
