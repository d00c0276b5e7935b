// Test support: writes AC-3 frames from field values, for what real
// encoders never produce (block switching, deltas, phase flags, skip fields,
// damaged codes). Field names and conditions are those of the bit stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
    int frmsizecod = 36;  // 640 kbit/s: room for anything
    Ac3Bsi bsi{};
    Ac3AudioBlock blocks[6]{};  // side information as the stream sends it
    // Mantissa bits of each block: all zero (valid codes everywhere), or,
    // when nonzero, this 16-bit pattern repeated (its high bits per field).
    uint16_t mantissaPattern = 0;
    // Extra raw bits appended after block b's mantissas (e.g. to shift it).
    int trailingZeroBits[6]{};
    // Cut what does not fit at the frame's end instead of refusing.
    bool truncate = false;
};

// Fills the fields the writer derives itself (ncplsubnd, ncplbnd, cplstrtmant,
// cplendmant, ncplgrps, endmant, nchgrps) and writes one frame with sync,
// syncinfo, bsi, six blocks, zero padding and both CRCs. The mantissa bit
// count follows the decoder's own bit allocation of each block.
// prior: the decoder's block state before this frame, for frames that
// reuse what an earlier frame sent (zero state when null).
std::vector<uint8_t> writeFrame(FrameDescription d, const Ac3AudioBlock* prior = nullptr);

// Recomputes crc1 (first 5/8 of the frame) and crc2 after a patch.
void fixCrc(std::vector<uint8_t>& frame);

// Accepts the frame (after ac3DecoderInit when init is set) and runs the
// decoder's block steps on it: parse, exponents, bit allocation, mantissas,
// rematrixing. after(b) sees the module state after block b. Returns the
// number of blocks completed before frameError.
int runBlocks(const std::vector<uint8_t>& frame, const std::function<void(int)>& after, bool init = true);

// A frame of the given blocks (block 0 first, the rest repeated from
// `others`), with the bsi of acmod and lfeon.
FrameDescription describe(int acmod, int lfeon, const Ac3AudioBlock& first, const Ac3AudioBlock& others);

// A plain mono block: D15 exponents, all exponent differences 0 from absexp,
// bandwidth code 60, fixed bit-allocation parameters.
Ac3AudioBlock plainBlock(int nfchans, int absexp, int csnroffst);
// plainBlock with every channel coupled from cplbegf to cplendf (flat
// coupling exponents from 2 * absexp / 2, coordinates 1/2 in every band).
Ac3AudioBlock coupledBlock(int nfchans, int absexp, int csnroffst, int begf, int endf);
// A block that resends nothing (reuses every strategy and parameter).
Ac3AudioBlock reuseBlock();

}  // namespace ac3::test
