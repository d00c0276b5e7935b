#include "audio/ac3/ac3_crc.h"

#include <array>

namespace ac3 {
namespace {

// kCrcTables[k][x]: the register after byte x followed by k zero bytes, so
// eight bytes fold in with eight independent lookups instead of a chain of
// eight dependent ones.
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

constexpr CrcTables makeCrcTables() {
    CrcTables t{};
    for (int i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i << 8);
        for (int b = 0; b < 8; ++b) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x8005 : (c << 1));
        t[0][i] = c;
    }
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i) {
            const uint16_t c = t[k - 1][i];
            t[k][i] = static_cast<uint16_t>(t[0][c >> 8] ^ (c << 8));
        }
    return t;
}

constexpr CrcTables kCrcTables = makeCrcTables();

}  // namespace

uint16_t crc16Update(const uint8_t* data, uint32_t n) {
    const auto& t = kCrcTables;
    uint32_t crc = 0;
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint8_t* d = data + i;
        crc = t[7][d[0] ^ (crc >> 8)] ^ t[6][d[1] ^ (crc & 0xFF)] ^ t[5][d[2]] ^ t[4][d[3]] ^ t[3][d[4]] ^ t[2][d[5]] ^
              t[1][d[6]] ^ t[0][d[7]];
    }
    for (; i < n; ++i) crc = (t[0][data[i] ^ (crc >> 8)] ^ (crc << 8)) & 0xFFFF;
    return static_cast<uint16_t>(crc);
}

}  // namespace ac3
