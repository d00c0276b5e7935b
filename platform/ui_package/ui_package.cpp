/*
 * Connects the package to the player. Nx_ConnectPackage keeps the service table it is handed,
 * registers the main UI, video host and decoder extension records with that table, and then gives
 * it the package's string chain.
 */
#include "ui_package.h"

#include <windows.h>

#include "../../player/framework/localized_string.h"
#include "decoder_extension.h"
#include "main_ui.h"
#include "video_window_host.h"
#include "ui_strings.h"

namespace {
const ServiceTable* table = nullptr;
ComponentRecord mainUiRecord = {nullptr, nullptr, nullptr, MainUiImpl::create, 0x80000000u, COMPONENT_ID_MAIN_UI, 0};
ComponentRecord hostRecord = {
    nullptr, nullptr, nullptr, VideoWindowHostImpl::create, 0x80000000u, COMPONENT_ID_VIDEO_WINDOW_HOST, 0};
ComponentRecord extensionRecord = {
    nullptr, nullptr, nullptr, DecoderExtensionImpl::create, 0x80000000u, COMPONENT_ID_DECODER_EXTENSION, 0};
}  // namespace

// This dereferences the stored table, so it may be called only after Nx_ConnectPackage has run.
const ServiceTable& playerServices() { return *table; }

extern "C" void WINAPI Nx_ConnectPackage(const ServiceTable* services) {
    table = services;
    table->registerComponent(&mainUiRecord);
    table->registerComponent(&hostRecord);
    table->registerComponent(&extensionRecord);
    table->addStrings(uiStringChain().head);
}
