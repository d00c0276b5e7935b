#include "platform/mpeg2_splitter/core/elementary_stream.h"

#include <algorithm>
#include <vector>

namespace splitter {

namespace {

constexpr uint8_t kGopCode = 0xB8;
constexpr uint8_t kPictureCode = 0x00;
constexpr uint8_t kSequenceCode = 0xB3;
constexpr size_t kProbeStep = 64 * 1024;

// Time codes count at the nominal rate: 29.97 as 30, 23.976 as 24.
int nominalRate(int frameRateCode) {
    static const int rates[9] = {25, 24, 24, 25, 30, 30, 50, 60, 60};
    return frameRateCode >= 0 && frameRateCode <= 8 ? rates[frameRateCode] : 25;
}

bool startCodeAt(const uint8_t* data, size_t length, size_t at) {
    return at + 4 <= length && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1;
}

// The next start code at or after `from` whose value is `code`, or `length`.
size_t findCode(const uint8_t* data, size_t length, size_t from, uint8_t code) {
    for (size_t i = from; i + 4 <= length; ++i)
        if (data[i + 2] <= 1 && startCodeAt(data, length, i) && data[i + 3] == code) return i;
    return length;
}

// The next start code of any value after `from`, or `length`.
size_t nextStartCode(const uint8_t* data, size_t length, size_t from) {
    for (size_t i = from; i + 4 <= length; ++i)
        if (data[i + 2] <= 1 && startCodeAt(data, length, i)) return i;
    return length;
}

// A sequence header at or after `from` that a GOP header follows before any
// picture: its offset and the GOP's picture number. False without one.
bool sequenceWithGop(const uint8_t* data, size_t length, size_t from, int frameRateCode, size_t& at,
                     int64_t& pictures) {
    for (size_t seq = findCode(data, length, from, kSequenceCode); seq < length;
         seq = findCode(data, length, seq + 4, kSequenceCode)) {
        for (size_t code = nextStartCode(data, length, seq + 4); code < length;
             code = nextStartCode(data, length, code + 4)) {
            if (data[code + 3] == kGopCode) {
                if (!gopPictureNumber(data, length, code, frameRateCode, pictures)) return false;
                at = seq;
                return true;
            }
            // Extensions and user data lie between the two; a picture or a
            // slice means this sequence header has no GOP of its own.
            if (data[code + 3] != 0xB5 && data[code + 3] != 0xB2) break;
        }
    }
    return false;
}

}  // namespace

bool gopPictureNumber(const uint8_t* data, size_t length, size_t at, int frameRateCode, int64_t& pictures) {
    if (at + 8 > length || !startCodeAt(data, length, at) || data[at + 3] != kGopCode) return false;
    const uint32_t v = uint32_t(data[at + 4]) << 24 | uint32_t(data[at + 5]) << 16 | uint32_t(data[at + 6]) << 8 |
                       uint32_t(data[at + 7]);
    const bool dropFrame = (v >> 31) != 0;
    const int64_t hours = (v >> 26) & 31, minutes = (v >> 20) & 63, seconds = (v >> 13) & 63, picture = (v >> 7) & 63;
    const int rate = nominalRate(frameRateCode);
    pictures = (hours * 3600 + minutes * 60 + seconds) * rate + picture;
    if (dropFrame && (rate == 30 || rate == 60)) {
        // Two (four at 60) picture numbers are left out each minute but every tenth.
        const int64_t totalMinutes = hours * 60 + minutes;
        pictures -= (rate / 15) * (totalMinutes - totalMinutes / 10);
    }
    return true;
}

size_t findGop(const uint8_t* data, size_t length, size_t from) { return findCode(data, length, from, kGopCode); }

bool elementaryPictureCount(const uint8_t* head, size_t headLength, const uint8_t* tail, size_t tailLength,
                            int frameRateCode, int64_t& pictures) {
    int64_t first = 0, last = 0;
    const size_t firstGop = findGop(head, headLength);
    if (firstGop >= headLength || !gopPictureNumber(head, headLength, firstGop, frameRateCode, first)) return false;
    size_t lastGop = tailLength;
    for (size_t at = findGop(tail, tailLength); at < tailLength; at = findGop(tail, tailLength, at + 4))
        if (at + 8 <= tailLength) lastGop = at;
    if (lastGop >= tailLength || !gopPictureNumber(tail, tailLength, lastGop, frameRateCode, last)) return false;
    int64_t after = 0;
    for (size_t at = findCode(tail, tailLength, lastGop, kPictureCode); at < tailLength;
         at = findCode(tail, tailLength, at + 4, kPictureCode))
        ++after;
    pictures = last - first + after;
    return pictures > 0;
}

uint64_t findElementarySeekOffset(const ReadAt& read, uint64_t fileLength, int frameRateCode, int64_t firstPictures,
                                  int64_t targetPicture, int64_t* startPicture) {
    int64_t start = 0;
    if (startPicture) *startPicture = 0;
    if (targetPicture <= 0) return 0;
    uint64_t low = 0, high = fileLength;
    std::vector<uint8_t> buffer;
    while (high - low > 2048) {
        const uint64_t middle = low + (high - low) / 2;
        // Read on from the middle until a sequence header with its GOP turns
        // up, but not past the interval: beyond it nothing new is learnt.
        const uint64_t limit = std::min<uint64_t>(fileLength, high + 16);
        buffer.clear();
        size_t seq = 0;
        int64_t pictures = 0;
        bool found = false;
        for (uint64_t offset = middle; offset < limit && !found;) {
            const size_t want = size_t(std::min<uint64_t>(kProbeStep, limit - offset));
            const size_t old = buffer.size();
            buffer.resize(old + want);
            const size_t got = read(offset, buffer.data() + old, want);
            buffer.resize(old + got);
            if (got == 0) break;
            offset += got;
            found = sequenceWithGop(buffer.data(), buffer.size(), 0, frameRateCode, seq, pictures);
        }
        if (found && middle + seq < high && pictures - firstPictures <= targetPicture) {
            low = middle + seq;
            start = pictures - firstPictures;
        } else {
            high = middle;
        }
    }
    if (startPicture) *startPicture = start;
    return low;
}

}  // namespace splitter
