// Test support: writes AC-3 frames from field values, for what real
// encoders never produce (block switching, deltas, phase flags, skip fields,
// damaged codes). Field names and conditions are those of the bit stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/ac3/ac3_state.h"

namespace ac3::test {

class BitWriter {
public:
    void put(uint32_t value, int bits);
    size_t bitCount() const { return bitCount_; }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
};

struct FrameDescription {
    int fscod = 0;
    int frmsizecod = 36;             // 640 kbit/s: room for anything
    Ac3Bsi bsi{};
    Ac3AudioBlock blocks[6]{};       // side information as the stream sends it
    // Mantissa bits of each block: all zero (valid codes everywhere), or,
    // when nonzero, this 16-bit pattern repeated (its high bits per field).
    uint16_t mantissaPattern = 0;
    // Extra raw bits appended after block b's mantissas (e.g. to shift it).
    int trailingZeroBits[6]{};
};

// Fills the fields the writer derives itself (ncplsubnd, ncplbnd, cplstrtmant,
// cplendmant, ncplgrps, endmant, nchgrps) and writes one frame with sync,
// syncinfo, bsi, six blocks, zero padding and both CRCs. The mantissa bit
// count follows the decoder's own bit allocation of each block.
std::vector<uint8_t> writeFrame(FrameDescription& d);

// Recomputes crc1 (first 5/8 of the frame) and crc2 after a patch.
void fixCrc(std::vector<uint8_t>& frame);

// A plain mono block: D15 exponents, all exponent differences 0 from absexp,
// bandwidth code 60, fixed bit-allocation parameters.
Ac3AudioBlock plainBlock(int nfchans, int absexp, int csnroffst);
// A block that resends nothing (reuses every strategy and parameter).
Ac3AudioBlock reuseBlock();

}  // namespace ac3::test
