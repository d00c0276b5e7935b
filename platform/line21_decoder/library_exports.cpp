// The Line 21 Decoder library's class-factory table, registration data and
// exports: registered under the platform's class id and name, so that a
// graph finds it as it would the system's own.

#include "dshow/base_classes.h"
#include "platform/line21_decoder/line21_decoder_filter.h"
#include "platform/line21_decoder/line21_identity.h"

namespace {

const AMOVIESETUP_MEDIATYPE kInputTypes[] = {
    {&MEDIATYPE_AUXLine21Data, &MEDIASUBTYPE_Line21_BytePair},
    {&MEDIATYPE_AUXLine21Data, &MEDIASUBTYPE_Line21_GOPPacket},
};
const AMOVIESETUP_MEDIATYPE kOutputTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_ARGB32},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
};
const AMOVIESETUP_PIN kPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 2, kInputTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 2, kOutputTypes},
};
const AMOVIESETUP_FILTER kFilter = {&kLine21DecoderClsid, kLine21DecoderName, MERIT_NORMAL, 2, kPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {kLine21DecoderName, &kLine21DecoderClsid, Line21DecoderFilter::CreateInstance, nullptr, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
