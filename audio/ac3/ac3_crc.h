// The CRC-16 of AC-3 frames: x^16 + x^15 + x^2 + 1, MSB first, register
// starting at 0, no reflection or final inversion. An intact frame (crc1
// through crc2) gives 0.
#pragma once

#include <cstdint>

namespace ac3 {

uint16_t crc16Update(const uint8_t* data, uint32_t n);

}  // namespace ac3
