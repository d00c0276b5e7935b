// Test-only return to the start-up state, and the forced CPU level.
#include "video/engine/test_hooks.h"

#include <cstring>

#include "video/engine/bitstream_ring.h"
#include "video/engine/cpu_detection.h"
#include "video/engine/frame_stores.h"
#include "video/engine/message_box.h"
#include "video/engine/prediction_buffer.h"
#include "video/engine/pts_map.h"
#include "video/engine/slice_decoding.h"

namespace mpeg2 {

void resetEngineForTesting() {
    // Frees the stores first, before frameGeometry and decoderState are cleared.
    freeFrameStores();
    resetBitstream();
    // Bytes left from an earlier test would otherwise be read through the mirror or after a wrap.
    std::memset(bitstreamRing.ring, 0, sizeof bitstreamRing.ring);
    DecoderErrorCode = kErrorNone;
    sequenceState = {0, 0, 0, 0, 112, 0, 0};
    pictureState = {};
    std::memset(intraQuantTable, 0, sizeof intraQuantTable);
    std::memset(nonIntraQuantTable, 0, sizeof nonIntraQuantTable);
    std::memset(blockCoefficients, 0, sizeof blockCoefficients);
    // Points both rows at row 0 of the cleared tables, so a block decoded before any sequence
    // header multiplies by zero.
    intraQuantRow = intraQuantTable[0];
    nonIntraQuantRow = nonIntraQuantTable[0];
    userDataCallback = nullptr;
    macroblockState = {};
    frameGeometry = {};
    decoderState = {};
    sliceLayerCounters = {};
    // -1 hands CPU detection back to the real processor.
    forcedCpuLevel = -1;
    recordMessageBoxesForTesting(true);
}

void forceCpuLevelForTesting(int level) {
    forcedCpuLevel = level;
    // A level of 0 or more is used at once. A negative level re-runs detection, and the kernel
    // selections are not redone here.
    if (level >= 0) {
        decoderState.cpuLevel = level;
    } else {
        detectCpuLevel();
    }
}

}  // namespace mpeg2
