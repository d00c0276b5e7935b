// The decoding state kept process-wide beside the process-wide engine: one
// set serves the filter instance that decodes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "dshow/critical_section.h"
#include "video/filter/core/film_detection.h"
#include "video/filter/core/picture_selection.h"
#include "video/filter/core/stream_state.h"
#include "video/filter/converters/logo_stamp.h"
#include "video/filter/converters/output_geometry.h"
#include "video/filter/video_decoder_control.h"

class VideoDecoderFilter;

struct InputPictureFormat {
    int32_t width = 0;
    int32_t height = 0;
    int32_t streamAspectX = 0;
    int32_t streamAspectY = 0;
    int32_t aspectX = 0;
    int32_t aspectY = 0;
};

struct PresentationSettings {
    int8_t brightness = 0;
    uint8_t contrast = 128;
    int32_t deinterlaceMode = 0;
    int32_t filmDetectionValue = 0;
    int32_t aspectOverride = 0;
    RECT sourceRect{};
    RECT targetRect{};
    uint8_t flip = 0;
    int32_t strideAdjust = 0;
    FrameCallback frameCallback = nullptr;
};

using VideoStreamState = vfilter::VideoStreamState;

extern InputPictureFormat inputPictureFormat;
extern PresentationSettings presentationSettings;
extern vfilter::FilmDetectState filmDetectState;
extern VideoStreamState videoStreamState;
extern vfilter::OutputGeometry outputGeometry;
extern vfilter::PictureAdjustConstants pictureAdjustConstants;
extern vfilter::LogoState logoState;

// The filter the still timer serves; cleared when that filter goes.
extern VideoDecoderFilter* volatile activeFilter;

// Guards the output side (geometry, picture constants, chosen converter)
// so that each frame is converted with one consistent set; held briefly by
// the host's setters and around each conversion, never while delivering.
extern CCritSec outputSettingsLock;
