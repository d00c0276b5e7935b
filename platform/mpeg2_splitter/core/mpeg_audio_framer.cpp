#include "platform/mpeg2_splitter/core/mpeg_audio_framer.h"

namespace splitter {

namespace {

// Bytes that wait for a frame's end before they are taken for garbage.
constexpr size_t kMostPending = 8192;

}  // namespace

size_t mpegAudioFrameBytes(const uint8_t* data, size_t length) {
    const MpegAudioHeader h = parseMpegAudioHeader(data, length);
    if (!h.valid || h.bitRate == 0) return 0;
    const size_t padding = (data[2] >> 1) & 1;
    if (h.layer == 1) return (size_t(12) * size_t(h.bitRate) / size_t(h.sampleRate) + padding) * 4;
    const size_t factor = h.layer == 3 && !h.mpeg1 ? 72 : 144;
    return factor * size_t(h.bitRate) / size_t(h.sampleRate) + padding;
}

int64_t mpegAudioFrameDuration(const MpegAudioHeader& header) {
    const int64_t samples = header.layer == 1 ? 384 : header.layer == 3 && !header.mpeg1 ? 576 : 1152;
    return header.sampleRate > 0 ? samples * 10000000 / header.sampleRate : 0;
}

bool MpegAudioFramer::push(const uint8_t* data, size_t length, bool hasTime, int64_t time, const Out& out) {
    const bool carried = !pending_.empty();
    pending_.insert(pending_.end(), data, data + length);
    const uint8_t* bytes = pending_.data();
    const size_t size = pending_.size();
    // The first frame: at the start, or (after garbage) at the next header.
    size_t first = 0;
    while (first + 4 <= size && mpegAudioFrameBytes(bytes + first, size - first) == 0) ++first;
    size_t end = first;
    for (size_t frame;
         end + 4 <= size && (frame = mpegAudioFrameBytes(bytes + end, size - end)) != 0 && end + frame <= size;)
        end += frame;
    bool ok = true;
    if (end > first) {
        // The packet's time is that of the first frame starting in it: with
        // bytes carried over, the frame after the carried one.
        int64_t at = time;
        if (carried && first == 0) at -= mpegAudioFrameDuration(parseMpegAudioHeader(bytes, size));
        ok = out(bytes + first, end - first, hasTime, at);
    }
    const size_t taken = end > first ? end : (size - first > kMostPending ? size : first);
    pending_.erase(pending_.begin(), pending_.begin() + long(taken));
    return ok;
}

}  // namespace splitter
