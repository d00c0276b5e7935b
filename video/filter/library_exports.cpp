// The library's class-factory table, registration data and exports.

#include "dshow/base_classes.h"
#include "video/filter/video_decoder_filter.h"
#include "video/filter/video_decoder_identity.h"

namespace {

// The video input accepts MPEG-2 video either as DVD packs or as plain video.
const AMOVIESETUP_MEDIATYPE kVideoInTypes[] = {
    {&MEDIATYPE_DVD_ENCRYPTED_PACK, &MEDIASUBTYPE_MPEG2_VIDEO},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG2_VIDEO},
};
const AMOVIESETUP_MEDIATYPE kSubpictureTypes[] = {
    {&MEDIATYPE_DVD_ENCRYPTED_PACK, &MEDIASUBTYPE_DVD_SUBPICTURE},
};
// A GUID_NULL subtype registers the output as video of any subtype.
const AMOVIESETUP_MEDIATYPE kVideoOutTypes[] = {
    {&MEDIATYPE_Video, &GUID_NULL},
};
const AMOVIESETUP_MEDIATYPE kClosedCaptionTypes[] = {
    {&MEDIATYPE_AUXLine21Data, &MEDIASUBTYPE_Line21_BytePair},
};

// Only the last two entries set the output flag. Their type counts of 2, 1, 1 and 1 match the
// arrays above.
const AMOVIESETUP_PIN kPins[] = {
    {kVideoInPinName, FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 2, kVideoInTypes},
    {kSubpictureInPinName, FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1, kSubpictureTypes},
    {kVideoOutPinName, FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 1, kVideoOutTypes},
    {kClosedCaptionOutPinName, FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 1, kClosedCaptionTypes},
};

// The pin count 4 matches the entries of kPins.
const AMOVIESETUP_FILTER kFilter = {&CLSID_VideoDecoderFilter, kVideoDecoderName, kVideoDecoderMerit, 4, kPins};

}  // namespace

// One template: its class factory creates the filter through CreateInstance and registers it with
// kFilter.
CFactoryTemplate g_Templates[] = {
    {kVideoDecoderName, &CLSID_VideoDecoderFilter, VideoDecoderFilter::CreateInstance, nullptr, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// Registers or unregisters every template in g_Templates with the platform's filter data.
STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
