// DVD closed-caption user data: the "CC" GOP user-data form that carries the
// line-21 byte pairs of the frames of one GOP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace line21 {

struct BytePair {
    uint8_t first;
    uint8_t second;
};

// The field-1 byte pairs of one user-data block, in order: the block may
// start with its start code 00 00 01 B2 or right after it. Blocks of any
// other form, and the truncated tail of a short block, give nothing.
std::vector<BytePair> fieldOnePairs(const uint8_t* data, size_t size);

}  // namespace line21
