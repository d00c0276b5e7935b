/*
 * Walks an MPEG program stream one system unit at a time. nextUnit looks at the bytes in front and
 * returns how many to consume, with a PES packet's payload bounds, PTS and DVD substream when it
 * carries audio or video. scanStreams loops it over a buffer to list streams and the PTS range,
 * while firstPtsAt and findSeekOffset run it over file reads to bisect by time in 2048-byte packs.
 * It also sniffs the container, parses the video sequence header and turns 90 kHz stamps into 100
 * ns units.
 */
#include "platform/mpeg2_splitter/core/program_stream.h"

namespace splitter {

namespace {

bool isStartCode(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

// First position at or after `from` where a system-level start code begins
// (ids 0xB9 and up), or `length` minus the three bytes that may begin one.
size_t findSystemStartCode(const uint8_t* data, size_t length, size_t from) {
    for (size_t i = from; i + 4 <= length; ++i)
        if (isStartCode(data + i) && data[i + 3] >= 0xB9) return i;
    // With no start code found, this keeps the last three bytes, which may begin one: length 10
    // from 1 gives 7; under three bytes it gives 0.
    return length >= 3 ? (from > length - 3 ? from : length - 3) : 0;
}

// Joins the 33-bit stamp from five bytes, leaving out the marker bits in the low bit of bytes 0, 2
// and 4.
int64_t readPts(const uint8_t* p) {
    return (int64_t(p[0] & 0x0E) << 29) | (int64_t(p[1]) << 22) | (int64_t(p[2] & 0xFE) << 14) | (int64_t(p[3]) << 7) |
           (p[4] >> 1);
}

bool carriesElementaryStream(uint8_t id) { return id == kPrivateStream1 || (id >= 0xC0 && id <= 0xEF); }

}  // namespace

Step nextUnit(const uint8_t* data, size_t length) {
    Step step;
    if (length < 4) return step;
    // Bytes not starting with a system start code are skipped up to the next one; a count of 0
    // means they may still begin one, so more data is wanted.
    if (!isStartCode(data) || data[3] < 0xB9) {
        step.status = StepStatus::Skipped;
        step.consumed = findSystemStartCode(data, length, 1);
        if (step.consumed == 0) step.status = StepStatus::NeedMore;
        return step;
    }
    const uint8_t id = data[3];
    if (id == 0xB9) {  // program end
        step.status = StepStatus::Skipped;
        step.consumed = 4;
        return step;
    }
    if (id == 0xBA) {
        size_t size;
        if (length < 5) return step;
        // Top bits 01 mark an MPEG-2 pack header: 14 bytes plus the stuffing count in the low
        // three bits of byte 13.
        if ((data[4] & 0xC0) == 0x40) {
            if (length < 14) return step;
            size = 14 + (data[13] & 0x07);
        } else {
            size = 12;  // MPEG-1 pack header
        }
        if (length < size) return step;
        step.status = StepStatus::Skipped;
        step.consumed = size;
        return step;
    }
    if (length < 6) return step;
    // Six bytes of start code and length plus the 16-bit length field: bytes 4-5 of 0x07EC give 6
    // + 2028 = 2034.
    const size_t total = 6 + (size_t(data[4]) << 8 | data[5]);
    if (length < total) return step;
    step.status = StepStatus::Skipped;
    step.consumed = total;
    // A zero length is not allowed here; skipping only the start code keeps
    // the walk moving.
    if (total == 6) {
        step.consumed = 4;
        return step;
    }
    // Any other id is skipped whole without its header being read.
    if (!carriesElementaryStream(id)) return step;
    // MPEG-2 PES header only: flags, header length, then the optional fields.
    if (total < 9 || (data[6] & 0xC0) != 0x80) return step;
    // The payload follows nine fixed bytes and the header-data length in byte 8; a header running
    // past the packet leaves it skipped.
    const size_t payload = 9 + size_t(data[8]);
    if (payload > total) return step;
    PesPacket& packet = step.packet;
    packet.streamId = id;
    // The PTS flag must be set and at least five header bytes must hold it; a following DTS is not
    // read.
    if ((data[7] & 0x80) && data[8] >= 5) {
        packet.hasPts = true;
        packet.pts = readPts(data + 9);
    }
    packet.payloadOffset = payload;
    packet.payloadLength = total - payload;
    if (id == kPrivateStream1) {
        if (packet.payloadLength == 0) return step;
        // The first payload byte names the substream; only AC-3 and LPCM ones become packets, the
        // rest stay skipped.
        packet.substream = data[payload];
        if (!packet.isAc3() && !packet.isLpcm()) return step;
        // Substream id, frame count, first access unit pointer; LPCM's own
        // header after them.
        const size_t header = packet.isLpcm() ? 4 + kLpcmHeaderBytes : 4;
        if (packet.payloadLength < header) return step;
        packet.payloadOffset += header;
        packet.payloadLength -= header;
    }
    step.status = StepStatus::Packet;
    return step;
}

Container detectContainer(const uint8_t* data, size_t length) {
    for (size_t i = 0; i + 5 <= length; ++i) {
        if (!isStartCode(data + i)) continue;
        // Only the first start code decides: an MPEG-1 pack header, or any other id, gives
        // Unknown.
        if (data[i + 3] == 0xBA) return (data[i + 4] & 0xC0) == 0x40 ? Container::ProgramStream : Container::Unknown;
        if (data[i + 3] == 0xB3) return Container::VideoElementary;
        return Container::Unknown;
    }
    return Container::Unknown;
}

// Adds to the inventory as it stands, so several buffers can be scanned into one; stops at the
// first incomplete unit.
void scanStreams(const uint8_t* data, size_t length, StreamInventory& inventory) {
    size_t pos = 0;
    while (pos < length) {
        const Step step = nextUnit(data + pos, length - pos);
        if (step.status == StepStatus::NeedMore) break;
        pos += step.consumed;
        if (step.status != StepStatus::Packet) continue;
        const PesPacket& packet = step.packet;
        if (packet.streamId == kVideoStreamId) {
            inventory.video = true;
        } else if (packet.audioStream()) {
            std::vector<uint8_t>& list = packet.isAc3()    ? inventory.ac3Substreams
                                         : packet.isLpcm() ? inventory.lpcmSubstreams
                                                           : inventory.mpegAudioStreams;
            bool known = false;
            for (uint8_t s : list) known = known || s == packet.audioStream();
            // Each stream enters its list once, in order of first appearance.
            if (!known) list.push_back(packet.audioStream());
            // The time origin stays the video's and AC-3's, as on DVDs.
            if (!packet.isAc3()) continue;
        } else {
            continue;
        }
        if (!packet.hasPts) continue;
        // firstPts and lastPts end as the smallest and largest stamps seen, not those first and
        // last in file order.
        if (!inventory.hasPts) {
            inventory.hasPts = true;
            inventory.firstPts = inventory.lastPts = packet.pts;
        } else {
            if (packet.pts < inventory.firstPts) inventory.firstPts = packet.pts;
            if (packet.pts > inventory.lastPts) inventory.lastPts = packet.pts;
        }
    }
}

AudioKind audioKindOf(uint8_t audioStream) {
    if (audioStream >= kFirstAc3Substream && audioStream <= kLastAc3Substream) return AudioKind::Ac3;
    if (audioStream >= kFirstLpcmSubstream && audioStream <= kLastLpcmSubstream) return AudioKind::Lpcm;
    if (audioStream >= kFirstMpegAudioStream && audioStream <= kLastMpegAudioStream) return AudioKind::Mpeg;
    return AudioKind::None;
}

int64_t ptsToReferenceTime(int64_t pts, int64_t origin) {
    constexpr int64_t kWrap = int64_t(1) << 33;
    // Masking to 33 bits lets a stamp past the wrap still count forward: origin 2^33 - 900 and pts
    // 900 give delta 1800, so 1800 * 1000 / 9 = 200000 (20 ms).
    int64_t delta = (pts - origin) & (kWrap - 1);
    // A stamp a little before the origin (B-frames, audio ahead of video)
    // stays negative instead of jumping a day ahead.
    if (delta >= kWrap / 2) delta -= kWrap;
    return delta * 1000 / 9;
}

size_t findSequenceHeader(const uint8_t* data, size_t length, size_t from) {
    for (size_t i = from; i + 4 <= length; ++i)
        if (isStartCode(data + i) && data[i + 3] == 0xB3) return i;
    return length;
}

bool parseSequenceHeader(const uint8_t* data, size_t length, SequenceInfo& info) {
    const size_t at = findSequenceHeader(data, length);
    // Eight bytes after the start code must be present; with no header, at equals length and this
    // fails too.
    if (at + 12 > length) return false;
    const uint8_t* p = data + at + 4;
    info.width = (p[0] << 4) | (p[1] >> 4);
    info.height = ((p[1] & 0x0F) << 8) | p[2];
    info.aspectCode = p[3] >> 4;
    info.frameRateCode = p[3] & 0x0F;
    // An 18-bit field in units of 400 bits per second.
    info.bitRate = int64_t((uint32_t(p[4]) << 10) | (uint32_t(p[5]) << 2) | (p[6] >> 6)) * 400;
    return info.width > 0 && info.height > 0;
}

int64_t frameDuration(int frameRateCode) {
    // 10^7 * den / num for 24000/1001, 24, 25, 30000/1001, 30, 50, 60000/1001, 60.
    static const int64_t kDurations[] = {417083, 416667, 400000, 333667, 333333, 200000, 166833, 166667};
    // Code 0 and codes above 8 give 0.
    if (frameRateCode < 1 || frameRateCode > 8) return 0;
    return kDurations[frameRateCode - 1];
}

}  // namespace splitter

namespace splitter {

namespace {
constexpr size_t kProbeBytes = 65536;
constexpr uint64_t kPackBytes = 2048;
}  // namespace

// Only one probe of kProbeBytes is read, so a stamp must appear within it.
bool firstPtsAt(const ReadAt& read, uint64_t offset, int64_t& pts) {
    std::vector<uint8_t> buffer(kProbeBytes);
    const size_t got = read(offset, buffer.data(), buffer.size());
    size_t pos = 0;
    // An offset may fall inside a pack, so the walk starts at the next pack header.
    while (pos + 4 <= got &&
           !(buffer[pos] == 0 && buffer[pos + 1] == 0 && buffer[pos + 2] == 1 && buffer[pos + 3] == 0xBA))
        ++pos;
    while (pos < got) {
        const Step step = nextUnit(buffer.data() + pos, got - pos);
        // A unit cut off at the probe's end ends the search without a stamp.
        if (step.status == StepStatus::NeedMore) return false;
        pos += step.consumed;
        if (step.status == StepStatus::Packet && step.packet.hasPts &&
            (step.packet.streamId == kVideoStreamId || step.packet.isAc3())) {
            pts = step.packet.pts;
            return true;
        }
    }
    return false;
}

uint64_t findSeekOffset(const ReadAt& read, uint64_t fileLength, int64_t origin, int64_t target) {
    if (target <= 0) return 0;
    // Bisects over whole packs; a trailing partial pack is never a candidate.
    uint64_t low = 0, high = fileLength / kPackBytes;  // in packs
    while (high - low > 1) {
        const uint64_t middle = low + (high - low) / 2;
        int64_t pts;
        // A probe that finds no stamp counts as at or past the target, so high moves down.
        if (firstPtsAt(read, middle * kPackBytes, pts) && ptsToReferenceTime(pts, origin) < target)
            low = middle;
        else
            high = middle;
    }
    // The start of the last pack found to begin before target, or 0 when none does; with 10 packs
    // the first probe is pack 5.
    return low * kPackBytes;
}

}  // namespace splitter
