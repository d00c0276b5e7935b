// The output side over the process-wide records: converter choice, geometry
// and the per-frame conversion and logo, each under the output-settings lock
// so a frame is converted with one consistent set.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstddef>

#include "video/engine/video_decoder.h"

// With a type: its subtype, format and stride are taken (a type the output
// check refuses is ignored). Then geometry and converter.
void selectOutputFormat(const AM_MEDIA_TYPE* type);
void updateOutputGeometry();
void setPictureAdjust(BYTE contrast, BYTE brightness);

// Converts the frame into the buffer, bounded by the coded frame and the
// buffer. Then stamps the logo: always, or when its timed pattern is due.
void convertOutputFrame(mpeg2::FramePlanes planes, BYTE* buffer, size_t bufferSize);
void stampLogoAlways(BYTE* buffer, size_t bufferSize);
void stampLogoIfDue(BYTE* buffer, size_t bufferSize);

// The millisecond tick the logo pattern reads; tests may replace it.
using TickSource = DWORD (*)();
void setLogoTickSource(TickSource source);
