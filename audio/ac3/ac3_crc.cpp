#include "audio/ac3/ac3_crc.h"

#include <array>

namespace ac3 {
namespace {

constexpr std::array<uint16_t, 256> makeCrcTable() {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i << 8);
        for (int b = 0; b < 8; ++b)
            c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x8005 : (c << 1));
        t[i] = c;
    }
    return t;
}

constexpr std::array<uint16_t, 256> kCrcTable = makeCrcTable();

}  // namespace

uint16_t crc16Update(const uint8_t* data, uint32_t n) {
    uint16_t crc = 0;
    for (uint32_t i = 0; i < n; ++i)
        crc = static_cast<uint16_t>(kCrcTable[data[i] ^ (crc >> 8)] ^ (crc << 8));
    return crc;
}

}  // namespace ac3
