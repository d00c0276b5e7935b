/*
 * Registration data for the navigator, with three output pins that are not rendered and allow
 * neither zero nor many instances, each offering one DVD pack type (MPEG-2 video, AC3 or
 * subpicture). These are combined with the class id, name and merit into kDvdNavigatorSetup.
 */
#include "platform/dvd_navigator/navigator_identity.h"

#include <dshow.h>

namespace {

const AMOVIESETUP_MEDIATYPE kVideoType = {&MEDIATYPE_DVD_ENCRYPTED_PACK, &MEDIASUBTYPE_MPEG2_VIDEO};
const AMOVIESETUP_MEDIATYPE kAudioType = {&MEDIATYPE_DVD_ENCRYPTED_PACK, &MEDIASUBTYPE_DOLBY_AC3};
const AMOVIESETUP_MEDIATYPE kSubpictureType = {&MEDIATYPE_DVD_ENCRYPTED_PACK, &MEDIASUBTYPE_DVD_SUBPICTURE};

const AMOVIESETUP_PIN kPins[] = {
    {kVideoPinName, FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoType},
    {kAudioPinName, FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kAudioType},
    {kSubpicturePinName, FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kSubpictureType},
};

}  // namespace

const AMOVIESETUP_FILTER kDvdNavigatorSetup = {&CLSID_DvdNavigatorStandIn, kDvdNavigatorName, kDvdNavigatorMerit, 3,
                                               kPins};
