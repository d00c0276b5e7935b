// The test filter library: its factory table, registration data and exports.
#include "dshow/base_classes.h"
#include "pass_through_transform.h"

// Defined in the filter's source file, which keeps the class in an anonymous namespace.
CUnknown* CALLBACK CreatePassThroughTransform(IUnknown* outer, HRESULT* phr);

namespace {

// Both pins are registered for RGB32 video and PCM audio.
const AMOVIESETUP_MEDIATYPE kPinTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM},
};

// The third field marks the second entry as the output pin. Each pin names the other as its
// connection.
const AMOVIESETUP_PIN kPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 2, kPinTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 2, kPinTypes},
};

const AMOVIESETUP_FILTER kFilter = {&CLSID_PassThroughTransform, kPassThroughName, kPassThroughMerit, 2, kPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {kPassThroughName, &CLSID_PassThroughTransform, CreatePassThroughTransform, nullptr, &kFilter},
};
// Derived from the array, so adding a template needs no other change.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// TRUE registers every template. FALSE removes them again.
STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
