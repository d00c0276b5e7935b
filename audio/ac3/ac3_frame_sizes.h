// Nominal bit rate and frame length of every frmsizecod at each sample rate.
#pragma once

#include <cstdint>

namespace ac3 {

struct Ac3FrameSizeRow {
    uint16_t bitRate;   // kbit/s
    uint16_t words[3];  // 16-bit words per frame at 48, 44.1, 32 kHz
};

// 64 rows; rows 38 ... 63 are reserved codes and all zero.
extern const Ac3FrameSizeRow kFrameSizeTable[64];

}  // namespace ac3
