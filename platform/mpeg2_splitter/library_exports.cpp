// The MPEG-2 Splitter library's class-factory table, registration data and
// exports: registered under the platform's class id and name, with the file
// types that lead Wine's File Source (Async) and graph building to it.

#include "dshow/base_classes.h"
#include "platform/mpeg2_splitter/file_types.h"
#include "platform/mpeg2_splitter/mpeg2_splitter_identity.h"
#include "platform/mpeg2_splitter/splitter_filter.h"

namespace {

const AMOVIESETUP_MEDIATYPE kInputTypes[] = {
    {&MEDIATYPE_Stream, &kSubtypeMpeg2Program},
    {&MEDIATYPE_Stream, &kSubtypeMpeg2Video},
};
const AMOVIESETUP_MEDIATYPE kVideoTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG2_VIDEO},
};
const AMOVIESETUP_MEDIATYPE kAudioTypes[] = {
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_DOLBY_AC3},
};
const AMOVIESETUP_PIN kPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 2, kInputTypes},
    {L"Video", FALSE, TRUE, TRUE, FALSE, &CLSID_NULL, nullptr, 1, kVideoTypes},
    {L"Audio", FALSE, TRUE, TRUE, FALSE, &CLSID_NULL, nullptr, 1, kAudioTypes},
};
const AMOVIESETUP_FILTER kFilter = {&kMpeg2SplitterClsid, kMpeg2SplitterName, kMpeg2SplitterMerit, 3, kPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {kMpeg2SplitterName, &kMpeg2SplitterClsid, Mpeg2SplitterFilter::CreateInstance, nullptr, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    HRESULT hr = AMovieDllRegisterServer2(TRUE);
    return SUCCEEDED(hr) ? registerFileTypes(true) : hr;
}
STDAPI DllUnregisterServer() {
    registerFileTypes(false);
    return AMovieDllRegisterServer2(FALSE);
}
