#include "ui_package.h"

#include <windows.h>

#include "../../player/framework/localized_string.h"
#include "main_ui.h"
#include "ui_strings.h"

namespace {
const ServiceTable* table = nullptr;
ComponentRecord mainUiRecord = {nullptr, nullptr, nullptr, MainUiImpl::create, 0x80000000u, COMPONENT_ID_MAIN_UI, 0};
}  // namespace

const ServiceTable& playerServices() { return *table; }

extern "C" void WINAPI Nx_ConnectPackage(const ServiceTable* services) {
    table = services;
    table->registerComponent(&mainUiRecord);
    table->addStrings(uiStringChain().head);
}
