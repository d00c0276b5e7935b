// Code tables of the block layer outside the coefficients: the
// coded_block_pattern and the intra DC size codes.
#pragma once

#include <array>
#include <cstdint>

namespace mpeg2 {

struct BlockCode {
    uint8_t value;
    uint8_t length;  // 0 marks a bit pattern that is no code
};

// coded_block_pattern by the next 9 bits; index 0 (nine zeros) has length 0.
extern const std::array<BlockCode, 512> codedBlockPatternCodes;
// dct_dc_size_luminance by the next 9 bits, dct_dc_size_chrominance by 10.
extern const std::array<BlockCode, 512> dcSizeLumaCodes;
extern const std::array<BlockCode, 1024> dcSizeChromaCodes;

}  // namespace mpeg2
