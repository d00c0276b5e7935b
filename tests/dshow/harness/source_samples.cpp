/*
 * Cuts byte streams into the samples a push source delivers: fixed-size untimed chunks of an
 * elementary stream, or whole 2048-byte DVD packs chosen by the stream id of a PES packet inside
 * them. The pack path walks each pack's PES headers with the start-code check and takes a packet's
 * PTS, when it has one, as the sample's start time.
 */
#include "source_samples.h"

#include <algorithm>

namespace {

constexpr size_t kPackSize = 2048;

bool startCodeAt(const uint8_t* p, size_t offset, size_t size) {
    // Four bytes must be in range, although only the three bytes 00 00 01 are compared; the fourth
    // is the stream id the caller reads next.
    return offset + 4 <= size && p[offset] == 0 && p[offset + 1] == 0 && p[offset + 2] == 1;
}

// The PTS of a PES packet with an MPEG-2 header, if it has one.
bool readPts(const uint8_t* pes, size_t available, uint64_t& pts) {
    // This needs the '10' marker bits of an MPEG-2 header in byte 6 and the PTS flag in byte 7.
    // The five PTS bytes start at byte 9, and their marker bits are shifted out to give 3+8+7+8+7
    // = 33 bits.
    if (available < 14 || (pes[6] & 0xC0) != 0x80 || !(pes[7] & 0x80)) return false;
    const uint8_t* t = pes + 9;
    pts = (static_cast<uint64_t>((t[0] >> 1) & 7) << 30) | (static_cast<uint64_t>(t[1]) << 22) |
          (static_cast<uint64_t>(t[2] >> 1) << 15) | (static_cast<uint64_t>(t[3]) << 7) | (t[4] >> 1);
    return true;
}

}  // namespace

std::vector<SourceSample> elementaryStreamChunks(const std::vector<uint8_t>& stream, size_t chunkSize) {
    std::vector<SourceSample> samples;
    // A zero chunk size would never advance the offset, so it yields no samples at all.
    if (chunkSize == 0) return samples;
    for (size_t offset = 0; offset < stream.size(); offset += chunkSize) {
        size_t length = std::min(chunkSize, stream.size() - offset);
        SourceSample sample;
        sample.bytes.assign(stream.begin() + offset, stream.begin() + offset + length);
        samples.push_back(std::move(sample));
    }
    return samples;
}

std::vector<SourceSample> dvdPacks(const std::vector<uint8_t>& programStream, PackSelector selector) {
    std::vector<SourceSample> samples;
    // A trailing partial pack is dropped, and a block that does not open with a pack start code
    // (00 00 01 BA) is skipped.
    for (size_t base = 0; base + kPackSize <= programStream.size(); base += kPackSize) {
        const uint8_t* pack = programStream.data() + base;
        if (!startCodeAt(pack, 0, kPackSize) || pack[3] != 0xBA) continue;
        // The pack header is 14 bytes plus the stuffing length held in the low three bits of byte
        // 13.
        size_t offset = 14 + (pack[13] & 7);
        while (startCodeAt(pack, offset, kPackSize) && offset + 6 <= kPackSize) {
            uint8_t id = pack[offset + 3];
            size_t length = static_cast<size_t>(pack[offset + 4]) << 8 | pack[offset + 5];
            bool match = id == selector.streamId;
            if (match && id == 0xBD) {
                // For private stream 1, the substream id is the first payload byte, after the 9
                // fixed header bytes and the header-data length stored in byte 8.
                size_t headerEnd = offset + 9 + pack[offset + 8];
                match = headerEnd < kPackSize && pack[headerEnd] >= selector.firstSubstream &&
                        pack[headerEnd] <= selector.lastSubstream;
            }
            if (match) {
                SourceSample sample;
                sample.bytes.assign(pack, pack + kPackSize);
                uint64_t pts = 0;
                if (readPts(pack + offset, kPackSize - offset, pts)) {
                    sample.hasTime = true;
                    sample.start = ptsToReferenceTime(pts);
                    sample.syncPoint = true;
                }
                samples.push_back(std::move(sample));
                // One matching packet is enough: the pack is taken once and the scan moves on to
                // the next pack.
                break;
            }
            // A packet of another stream is skipped as 6 header bytes plus its PES length.
            offset += 6 + length;
        }
    }
    return samples;
}
