// The output media types the filter offers, the ones it accepts, and their
// reduction to the plain values the output side works with.
#pragma once

#include "dshow/base_classes.h"
#include "video/filter/converters/output_geometry.h"

constexpr int kOutputTypeCount = 10;

// Positions 0 to 4: VIDEOINFOHEADER2 for YUY2, RGB32, RGB24, RGB565, RGB555;
// 5 to 9 the same with VIDEOINFOHEADER. Built from the picture size, aspect
// and rectangles of the process-wide records.
HRESULT buildOutputType(int position, CMediaType* type);

// Format index 0 to 4 of a subtype, or -1.
int outputFormatOfSubtype(const GUID& subtype);

// One of the five subtypes with a whole VIDEOINFOHEADER or VIDEOINFOHEADER2
// block, the subtype's bit count, and a width and height that hold the
// picture of the input format.
bool isAcceptableOutputType(const AM_MEDIA_TYPE& type);

// The numbers of an acceptable type.
vfilter::OutputTypeInfo outputTypeInfo(const AM_MEDIA_TYPE& type);

// Bytes one frame of the type needs (rows padded to 4 bytes).
DWORD outputFrameBytes(const AM_MEDIA_TYPE& type);
