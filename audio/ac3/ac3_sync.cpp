/*
 * Finds an AC-3 frame in a byte queue by scanning for the 0x0B77 sync word, then reads fscod and
 * frmsizecod for the rate and frame length. The frame is accepted only if it is all queued and the
 * CRC over everything after the sync word leaves zero. On acceptance, frameError is cleared and
 * the bit reader points at the bsi.
 */
#include "audio/ac3/ac3_sync.h"

#include "audio/ac3/ac3_bit_reader.h"
#include "audio/ac3/ac3_crc.h"
#include "audio/ac3/ac3_frame_sizes.h"

namespace ac3 {
namespace {
constexpr int32_t kSampleRates[3] = {48000, 44100, 32000};
}

void parseSyncInfo(Ac3SyncInfo* si, const uint8_t* p) {
    si->fscod = p[2] >> 6;
    if (si->fscod == 3) {
        frameError = 1;
        return;
    }
    si->frmsizecod = p[2] & 0x3F;
    si->sampleRate = kSampleRates[si->fscod];
    const Ac3FrameSizeRow& row = kFrameSizeTable[si->frmsizecod];
    si->frameSize = row.words[si->fscod];
    si->bitRate = row.bitRate;
}

int findSyncFrame(Ac3SyncInfo* si, const uint8_t* data, uint32_t* len) {
    const uint32_t n = *len;
    // Starting at 0xFFFF means no match can come before two real bytes have been shifted in.
    uint32_t shift = 0xFFFF;
    uint32_t p = 0;
    bool found = false;
    for (uint32_t i = 0; i < n; ++i) {
        shift = ((shift << 8) | data[i]) & 0xFFFF;
        if (shift == 0x0B77 && i >= 1) {
            p = i - 1;
            found = true;
            break;
        }
    }
    if (!found) {
        // A trailing 0x0B may be the first byte of a sync word, so it stays queued.
        if (n > 0 && data[n - 1] == 0x0B) *len = n - 1;
        return 0;
    }

    *len = p + 2;
    parseSyncInfo(si, data + p + 2);
    // *len is already p + 2 here, so the bytes up to and including the sync word are dropped.
    if (si->fscod == 3) return 0;
    if (si->frameSize == 0) return 0;
    const uint32_t frameBytes = 2u * si->frameSize;
    if (p + frameBytes > n) {
        // Not all of it is queued yet: keep it, sync word included.
        *len = p;
        return 0;
    }
    // The CRC covers the frame minus its sync word; e.g. frameSize 768 checks 1534 bytes.
    if (crc16Update(data + p + 2, frameBytes - 2) != 0) return 0;

    frameError = 0;
    // The bsi starts five bytes past the sync word: two sync, two crc1, one fscod/frmsizecod.
    setBitReader(data + p + 5, data + p + frameBytes);
    si->syncword = 0x0B77;
    *len = p + frameBytes;
    return 1;
}

}  // namespace ac3
