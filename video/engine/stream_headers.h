// Sequence, GOP, picture and slice headers with their extensions and the
// user-data hook.
#pragma once

#include "video/engine/engine_state.h"

namespace mpeg2 {

constexpr uint32_t kPictureStartCode = 0x00000100;
constexpr uint32_t kSliceStartCodeFirst = 0x00000101;
constexpr uint32_t kSliceStartCodeLast = 0x000001AF;
constexpr uint32_t kUserDataStartCode = 0x000001B2;
constexpr uint32_t kSequenceHeaderCode = 0x000001B3;
constexpr uint32_t kExtensionStartCode = 0x000001B5;
constexpr uint32_t kSequenceEndCode = 0x000001B7;
constexpr uint32_t kGroupStartCode = 0x000001B8;

void setUserDataCallback(UserDataCallback callback);

// Walks start codes up to and including the next picture header (and its
// extensions): 1, or 0 when an under-run stopped it.
int parseHeadersToPicture();
// Header bodies behind their start codes, each followed by its extensions and
// user data; the read position ends on the next other start code.
void parseSequenceHeader();
void parseGopHeader();
void parsePictureHeader();
void parseExtensionsAndUserData();
// The slice header behind a slice start code; returns
// slice_vertical_position_extension (0 when absent or on under-run).
int parseSliceHeader();

}  // namespace mpeg2
