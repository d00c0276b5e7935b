// The engine's face towards the video decoder filter: the functions the
// filter drives the engine through. One process-wide decoder; call from one
// thread at a time.
#pragma once

#include <cstdint>

#include "video/engine/bitstream_ring.h"
#include "video/engine/engine_state.h"
#include "video/engine/pts_map.h"

namespace mpeg2 {

// The engine serves one owner at a time (a filter instance): claimEngine
// succeeds when the engine is free, held by the same owner, or held by an
// owner that is not streaming (which then loses it); it fails while another
// owner streams. releaseEngine by anyone but the owner does nothing. Only the
// owner may reset or close the engine, and streams between
// startEngineStreaming (false once the engine went to a newer owner) and
// stopEngineStreaming.
bool claimEngine(const void* owner);
void releaseEngine(const void* owner);
bool engineOwnedBy(const void* owner);
bool startEngineStreaming(const void* owner);
void stopEngineStreaming(const void* owner);

// Empties the ring and detects the CPU level; always 1.
int initDecoder();
// Empties the ring and frees the frame stores.
void closeDecoder();
// Empties ring and time map and clears the error code; stores, headers,
// reference pictures and the user-data callback stay.
void resetDecoder();
// Finds and parses the next sequence header and allocates the frame stores:
// 1 with *info filled, or 0 (under-run, or a stream this decoder refuses).
int openSequence(SequenceInfo* info);
// Parses up to and including the next picture header: 1, or 0 on under-run.
int decodeNextPictureHeaders();
// 1 I, 2 P, 3 B, of the last picture header.
int pictureCodingType();
// Decodes the picture whose header was parsed last. Returns 0 after a frame
// picture, 1 after a top field, 2 after a bottom field; *display = the frame
// to show now.
int decodePicture(FramePlanes* display);
// 1 unless the first field of a pair has been decoded and its second is due.
int isFrameComplete();
// 1 when the last picture is a frame picture with repeat_first_field set.
int isRepeatFirstFieldFrame();
int cpuLevel();
// The frame to show after the last parsed picture header.
void displayFramePlanes(FramePlanes* planes);
// The picture just decoded.
void lastDecodedFramePlanes(FramePlanes* planes);
// The reference picture decoded last: the last in display order of all
// decoded so far, B pictures after it in coding order included (a still's
// picture).
void newestReferencePlanes(FramePlanes* planes);
// Null removes the callback.
void setUserDataCallback(UserDataCallback callback);

// End of stream. signalEndOfStream closes the queued stream with a
// sequence_end_code so its last picture can be decoded, and makes isDrained
// hold out until no further picture can be queued. After the drain loop,
// flushLastReference gives the newest reference picture, which would
// otherwise only be shown when the next one arrives: 1 with *display set,
// 0 when there is none left to show. resetDecoder ends this state.
void signalEndOfStream();
int flushLastReference(FramePlanes* display);

}  // namespace mpeg2
