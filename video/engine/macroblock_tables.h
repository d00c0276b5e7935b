// Variable-length code tables of the macroblock layer and motion vectors,
// each a direct lookup on a fixed-width peek.
#pragma once

#include <array>
#include <cstdint>

namespace mpeg2 {

struct VlcEntry {
    int8_t value;
    uint8_t length;  // 0: no code has this prefix
};

// macroblock_address_increment on an 11-bit peek (peeks below 24 are
// stuffing, escape or invalid and never looked up).
extern const std::array<VlcEntry, 2048> kAddressIncrementTable;
// macroblock_type of P and B pictures on a 6-bit peek, as flag bits.
extern const std::array<VlcEntry, 64> kMacroblockTypeP;
extern const std::array<VlcEntry, 64> kMacroblockTypeB;
// motion_code magnitude (without the sign bit) on a 10-bit peek.
extern const std::array<VlcEntry, 1024> kMotionCodeTable;

}  // namespace mpeg2
