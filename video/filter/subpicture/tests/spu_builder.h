// Small subpicture units made by hand: a run-length encoder for lines, a
// builder for display control sequences, packs around payloads, and a
// raster of a run list to compare pictures with.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "video/filter/converters/spu_run_list.h"

namespace spu_test {

using Bytes = std::vector<uint8_t>;

// Nibble writer: each line starts on a byte.
class Nibbles {
public:
    void put(uint32_t n) {
        if (high_) {
            bytes.push_back(uint8_t(n << 4));
        } else {
            bytes.back() |= uint8_t(n & 15);
        }
        high_ = !high_;
    }
    // A run in the shortest code that holds it (length 1..255).
    void run(uint32_t length, uint32_t value) {
        const uint32_t code = length << 2 | value;
        const int nibbles = length < 4 ? 1 : length < 16 ? 2 : length < 64 ? 3 : 4;
        for (int i = nibbles - 1; i >= 0; --i) put((code >> (4 * i)) & 15);
    }
    void code4(uint32_t code) {
        for (int i = 3; i >= 0; --i) put((code >> (4 * i)) & 15);
    }
    void fillToEnd(uint32_t value) { code4(value & 3); }
    void endLine() { high_ = true; }
    Bytes bytes;

private:
    bool high_ = true;
};

using Line = std::vector<std::pair<uint32_t, uint32_t>>;  // (length, value); length 0 = fill to end

inline Bytes encodeLines(const std::vector<Line>& lines) {
    Nibbles n;
    for (const Line& line : lines) {
        for (auto [length, value] : line) {
            if (length == 0) {
                n.fillToEnd(value);
            } else {
                n.run(length, value);
            }
        }
        n.endLine();
    }
    return n.bytes;
}

struct Area {
    int x1, y1, x2, y2;
};

// Commands of one display control sequence.
inline Bytes setArea(Area a) {
    return {0x05,          uint8_t(a.x1 >> 4), uint8_t((a.x1 & 15) << 4 | a.x2 >> 8),
            uint8_t(a.x2), uint8_t(a.y1 >> 4), uint8_t((a.y1 & 15) << 4 | a.y2 >> 8),
            uint8_t(a.y2)};
}
inline Bytes setFields(uint32_t top, uint32_t bottom) {
    return {0x06, uint8_t(top >> 8), uint8_t(top), uint8_t(bottom >> 8), uint8_t(bottom)};
}
// Nibbles by pixel value 3, 2, 1, 0 as the DVD writes them.
inline Bytes setColour(uint8_t e2, uint8_t e1, uint8_t p, uint8_t b) {
    return {0x03, uint8_t(e2 << 4 | e1), uint8_t(p << 4 | b)};
}
inline Bytes setContrast(uint8_t e2, uint8_t e1, uint8_t p, uint8_t b) {
    return {0x04, uint8_t(e2 << 4 | e1), uint8_t(p << 4 | b)};
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A whole unit: header, top field, bottom field, then one sequence with the
// commands (0xFF added) pointing to itself. With `fields` the SET_DSPXA is
// made from the real offsets.
inline Bytes buildUnit(const Bytes& top, const Bytes& bottom, Bytes commands, bool fields = true) {
    Bytes unit(4);
    unit.insert(unit.end(), top.begin(), top.end());
    unit.insert(unit.end(), bottom.begin(), bottom.end());
    const uint32_t table = uint32_t(unit.size());
    if (fields) {
        const Bytes f = setFields(4, uint32_t(4 + top.size()));
        commands.insert(commands.end(), f.begin(), f.end());
    }
    unit.insert(unit.end(), {0, 0, uint8_t(table >> 8), uint8_t(table)});
    unit.insert(unit.end(), commands.begin(), commands.end());
    unit.push_back(0xFF);
    unit[0] = uint8_t(unit.size() >> 8), unit[1] = uint8_t(unit.size());
    unit[2] = uint8_t(table >> 8), unit[3] = uint8_t(table);
    return unit;
}

// A 2048-byte pack (or `size`) carrying `payload` in a private stream 1
// packet whose start code is at `at`.
inline Bytes packAround(const Bytes& payload, size_t at = 14, size_t size = 2048, uint8_t headerLength = 5) {
    Bytes pack(size, 0xAA);
    const size_t start = at + 10 + headerLength;
    pack[at] = 0, pack[at + 1] = 0, pack[at + 2] = 1, pack[at + 3] = 0xBD;
    const size_t packet = 4 + headerLength + payload.size();
    pack[at + 4] = uint8_t(packet >> 8), pack[at + 5] = uint8_t(packet);
    pack[at + 8] = headerLength;
    pack[at + 9 + headerLength] = 0x20;  // substream
    for (size_t i = 0; i < payload.size() && start + i < size; ++i) pack[start + i] = payload[i];
    return pack;
}

// The run list painted onto a pitch x height grid of pixel values (255 where
// transparent), as the positions say; coloured pixels past the grid are cut.
inline std::vector<uint8_t> raster(const vfilter::SpuRunList& runs, uint32_t pitch, uint32_t height) {
    std::vector<uint8_t> grid(size_t(pitch) * height, vfilter::kSpuTransparent);
    uint32_t position = 0;
    for (uint32_t e = 0; e <= runs.count; ++e) {
        const uint32_t length = uint32_t(runs.lengths[e]);
        if (runs.colours[e] != vfilter::kSpuTransparent) {
            for (uint32_t i = 0; i < length && position + i < grid.size(); ++i) grid[position + i] = runs.colours[e];
        }
        position += length;
    }
    return grid;
}

}  // namespace spu_test
