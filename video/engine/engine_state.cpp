// Definitions of the engine's shared module state.
#include "video/engine/engine_state.h"

namespace mpeg2 {

int DecoderErrorCode = kErrorNone;

// Every field is zero except the VBV size of 112, so chromaFormat 0 makes allocateFrameStores
// refuse until a sequence extension sets it.
SequenceState sequenceState = {0, 0, 0, 0, 112, 0, 0};
PictureState pictureState = {};

alignas(32) uint16_t intraQuantTable[kQuantRows][64];
alignas(32) uint16_t nonIntraQuantTable[kQuantRows][64];
// Both rows start at row 0 of tables that live in zero-initialised static storage.
const uint16_t* intraQuantRow = intraQuantTable[0];
const uint16_t* nonIntraQuantRow = nonIntraQuantTable[0];

UserDataCallback userDataCallback = nullptr;

MacroblockState macroblockState = {};
FrameGeometry frameGeometry = {};
FrameStores frameStores = {};
DecoderState decoderState = {};

}  // namespace mpeg2
