// The Overlay Mixer library's class-factory table, registration data and
// exports: registered under the platform's class id and name. Its merit
// keeps automatic graph building from choosing it; a player adds it.

#include "dshow/base_classes.h"
#include "platform/overlay_mixer/overlay_mixer_filter.h"
#include "platform/overlay_mixer/overlay_mixer_identity.h"

namespace {

const AMOVIESETUP_MEDIATYPE kVideoTypes[] = {
    {&MEDIATYPE_Video, &GUID_NULL},
};
const AMOVIESETUP_PIN kPins[] = {
    {L"Input0", FALSE, FALSE, FALSE, TRUE, &CLSID_NULL, L"Output", 1, kVideoTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 1, kVideoTypes},
};
const AMOVIESETUP_FILTER kFilter = {&kOverlayMixerClsid, kOverlayMixerName, MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {kOverlayMixerName, &kOverlayMixerClsid, OverlayMixerFilter::CreateInstance, nullptr, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
