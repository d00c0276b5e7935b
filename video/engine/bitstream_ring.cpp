// Ring appends, fill tests, start-code search and the user-data copy.
#include "video/engine/bitstream_ring.h"

#include <algorithm>
#include <cstring>

#include "video/engine/pts_map.h"

namespace mpeg2 {

BitstreamRing bitstreamRing;

namespace {

// The part of an append that runs past the ring end lands in the overrun
// area, so one piece may be at most that long.
uint32_t appendPiece(const uint8_t* data, uint32_t length) {
    BitstreamRing& r = bitstreamRing;
    uint32_t w = uint32_t((uint64_t(r.readPosition) + r.bitsAvailable) / 8);
    if (w >= kRingBytes) {
        // The write point has wrapped. Near the ring start, extend the mirror
        // in the overrun area so a reader still running past the end sees it.
        if (w - kRingBytes <= 1024) std::memcpy(r.ring + w, data, std::min<uint32_t>(length, 2048));
        w -= kRingBytes;
    }
    std::memcpy(r.ring + w, data, length);
    if (w + length > kRingBytes) std::memcpy(r.ring, r.overrunArea(), w + length - kRingBytes);
    r.bitsAvailable += 8 * length;
    return w;
}

}  // namespace

void resetBitstream() {
    bitstreamRing.readPosition = 0;
    bitstreamRing.bitsAvailable = 0;
    ptsMap.readIndex = 0;
    ptsMap.writeIndex = 0;
}

uint32_t appendBitstream(const uint8_t* data, uint32_t length) {
    // Appending to a ring that is already over-full (or whose count wrapped)
    // would write outside it; that data is lost anyway. A read position left
    // just past the end is wrapped as a checkpoint would.
    if (bitstreamRing.bitsAvailable > kRingBits) resetBitstream();
    if (bitstreamRing.readPosition >= kRingBits) bitstreamRing.readPosition %= kRingBits;
    uint32_t first = appendPiece(data, std::min(length, kOverrunBytes));
    for (uint32_t done = std::min(length, kOverrunBytes); done < length;) {
        uint32_t piece = std::min(length - done, kOverrunBytes);
        appendPiece(data + done, piece);
        done += piece;
    }
    return first;
}

uint32_t vbvThresholdBits() {
    // At least the largest Main Level VBV buffer, so a lying small value cannot
    // make a picture decode before it is wholly queued (0 would never stop);
    // at most what leaves room for one more full append below the ring size.
    constexpr int32_t kMinUnits = 112;
    constexpr int32_t kMaxUnits = int32_t((kRingBits - 8 * kOverrunBytes) / 16384) - 1;  // 223
    int32_t units = std::clamp(sequenceState.vbvBufferSize, kMinUnits, kMaxUnits);
    return uint32_t(units) * 16384;
}

namespace {

// The queued bytes from the byte holding the read position, seen through the
// ring's wrap.
class QueuedBytes {
public:
    QueuedBytes()
        : base_((bitstreamRing.readPosition / 8) % kRingBytes),
          count_(uint32_t((uint64_t(bitstreamRing.readPosition % 8) + bitstreamRing.bitsAvailable) / 8)) {}
    uint32_t count() const { return count_; }
    uint8_t at(uint32_t i) const { return bitstreamRing.ring[(base_ + i) % kRingBytes]; }
    // The offset of the next 01 byte at or after i, or count().
    uint32_t nextOne(uint32_t i) const {
        while (i < count_) {
            const uint32_t start = (base_ + i) % kRingBytes;
            const uint32_t run = std::min(count_ - i, kRingBytes - start);
            const void* hit = std::memchr(bitstreamRing.ring + start, 0x01, run);
            if (hit) return i + uint32_t(static_cast<const uint8_t*>(hit) - (bitstreamRing.ring + start));
            i += run;
        }
        return count_;
    }

private:
    uint32_t base_;
    uint32_t count_;
};

constexpr uint8_t kPictureStartValue = 0x00;
constexpr uint8_t kExtensionStartValue = 0xB5;
constexpr uint8_t kPictureCodingExtensionId = 8;
constexpr uint8_t kFrameStructure = 3;

// Start codes after which no byte belongs to the picture before them.
bool endsPicture(uint8_t value) { return value == 0x00 || value == 0xB3 || value == 0xB7 || value == 0xB8; }

}  // namespace

int hasWholePicture() {
    if (bitstreamRing.bitsAvailable > kRingBits) {
        resetBitstream();
        return 0;
    }
    const QueuedBytes q;
    // A first field is decoded together with its second, so both must be in.
    int needed = 1, whole = 0;
    bool inPicture = false, first = true;
    for (uint32_t i = q.nextOne(2); i + 1 < q.count(); i = q.nextOne(i + 1)) {
        if (q.at(i - 1) != 0 || q.at(i - 2) != 0) continue;
        const uint8_t value = q.at(i + 1);
        if (inPicture && endsPicture(value)) {
            if (++whole == needed) return 1;
            inPicture = false;
            first = false;
        }
        if (value == kPictureStartValue) {
            inPicture = true;
        } else if (inPicture && first && value == kExtensionStartValue && i + 4 < q.count() &&
                   (q.at(i + 2) >> 4) == kPictureCodingExtensionId) {
            const bool fieldPicture = (q.at(i + 4) & 3) != kFrameStructure;
            needed = fieldPicture && !decoderState.secondFieldPending ? 2 : 1;
        }
    }
    return 0;
}

int hasDecodableData() {
    if (bitstreamRing.bitsAvailable > kRingBits) {
        resetBitstream();
        return 0;
    }
    if (bitstreamRing.bitsAvailable >= vbvThresholdBits()) return 1;
    return hasWholePicture();
}

int isDrained() {
    if (bitstreamRing.bitsAvailable > kRingBits) {
        resetBitstream();
        return 1;
    }
    // After the end of the stream only its closing sequence_end_code may stay.
    uint32_t rest = decoderState.endOfStream ? 32 : 16384;
    return bitstreamRing.bitsAvailable <= rest ? 1 : 0;
}

void nextStartCode() {
    BitstreamRing& r = bitstreamRing;
    uint32_t misalign = r.readPosition & 7;
    if (misalign) skipBits(8 - misalign);
    while (peekBits(24) != 0x000001) {
        skipBits(8);
        if (r.bitsAvailable >= kRingBits) {
            DecoderErrorCode = kErrorRingUnderrun;
            resetBitstream();
            return;
        }
        if (r.readPosition >= kRingBits) r.readPosition -= kRingBits;
    }
}

int copyUserData(uint8_t* destination, uint32_t capacity) {
    uint32_t count = 0;
    do {
        uint32_t byte = readBits(8);
        // A byte read past the queued data is not part of the block.
        if (!ringCheckpoint()) return int(count);
        if (count < capacity) destination[count++] = uint8_t(byte);
    } while (peekBits(24) != 0x000001);
    return int(count);
}

}  // namespace mpeg2
