// Fuzz target: the Line 21 Decoder's caption user-data parser and its
// EIA-608 decoder. The first input byte chooses the form of the rest: even,
// user-data blocks (split at each 00 00 01 B2, as the video decoder sends
// them); odd, raw byte pairs (as the byte-pair input type carries them).
// After each block the screen is read back and the cursor must stay on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/line21_decoder/core/caption_packet.h"
#include "platform/line21_decoder/core/eia608_decoder.h"

namespace {

void check(const line21::Eia608Decoder& decoder) {
    if (decoder.cursorRow() < 0 || decoder.cursorRow() >= line21::kRows || decoder.cursorColumn() < 0 ||
        decoder.cursorColumn() >= line21::kColumns)
        std::abort();
    const std::u16string text = decoder.displayed().text();
    // At most every cell and a line break per row.
    if (text.size() > size_t(line21::kRows) * (line21::kColumns + 1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static line21::Eia608Decoder decoder;
    decoder.reset();
    const bool pairs = data[0] & 1;
    ++data;
    --size;
    if (pairs) {
        for (size_t i = 0; i + 1 < size; i += 2) {
            decoder.decodePair(data[i], data[i + 1]);
            if ((i & 31) == 0) check(decoder);
        }
        check(decoder);
        return 0;
    }
    static const uint8_t kStart[4] = {0, 0, 1, 0xB2};
    size_t begin = 0;
    while (begin < size) {
        size_t end = begin + 1;
        while (end + 4 <= size && std::memcmp(data + end, kStart, 4) != 0) ++end;
        if (end + 4 > size) end = size;
        for (const line21::BytePair& p : line21::fieldOnePairs(data + begin, end - begin))
            decoder.decodePair(p.first, p.second);
        check(decoder);
        decoder.takeChanged();
        begin = end;
    }
    return 0;
}
