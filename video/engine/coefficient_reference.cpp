// Plain-integer statement of the coefficient kernels, the yardstick the SIMD
// kernels are held to bit for bit. Written for clarity, not speed.
#include <cstdint>

#include "video/engine/bitstream_ring.h"
#include "video/engine/coefficient_kernels.h"
#include "video/engine/coefficient_tables.h"
#include "video/engine/engine_state.h"
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {
namespace {

// F'' of one coefficient: the product truncated toward zero, then held to
// -2048..2047. `magnitude` is |level| (intra) or 2 |level| + 1 (non-intra).
int dequantised(int magnitude, bool negative, int weight, bool intra) {
    // The magnitude is never negative, so the shift truncates toward zero before the sign is
    // applied: non-intra magnitude 3 at weight 20 gives 60 >> 5 = 1.
    const int f = (magnitude * weight) >> (intra ? 4 : 5);
    // The limits are asymmetric: a negative value is held to -2048, a positive one to 2047.
    return negative ? (f > 2048 ? -2048 : -f) : (f > 2047 ? 2047 : f);
}

// p & ~7 is the start of the row holding p (19 lands in row 16..23); each of its eight sums gains
// f times that position's row of rowIdctTable.
void accumulate(int32_t* block, int p, int f) {
    for (int k = 0; k < 8; ++k) block[(p & ~7) + k] += f * rowIdctTable[p][k];
}

// Reads the ring one bit at a time from readPosition, indexing bytes directly without wrapping;
// bitstreamRing is left untouched until finish.
class RingBits {
public:
    RingBits() : position_(bitstreamRing.readPosition) {}
    uint32_t peek(int n) const {
        uint32_t value = 0;
        for (int b = 0; b < n; ++b) {
            uint32_t bit = position_ + uint32_t(b);
            value = (value << 1) | ((bitstreamRing.ring[bit >> 3] >> (7 - (bit & 7))) & 1);
        }
        return value;
    }
    uint32_t read(int n) {
        uint32_t value = peek(n);
        position_ += uint32_t(n);
        return value;
    }
    // bitsAvailable must drop before readPosition moves, since the amount consumed is measured
    // from the old readPosition.
    void finish() {
        bitstreamRing.bitsAvailable -= position_ - bitstreamRing.readPosition;
        bitstreamRing.readPosition = position_;
    }

private:
    uint32_t position_;
};

int leadingZeros(uint32_t bits16) {
    int n = 0;
    while (n < 16 && !(bits16 & (0x8000u >> n))) ++n;
    return n;
}

int decodeBlock(const uint8_t* scan, int dc, bool intra, bool b15) {
    RingBits bits;
    int32_t* block = currentBlock;
    const uint16_t* quant = intra ? intraQuantRow : nonIntraQuantRow;
    int coefficients[64] = {};
    int i = 0;
    if (intra) {
        coefficients[0] = dc < -2048 ? -2048 : dc > 2047 ? 2047 : dc;
        accumulate(block, 0, coefficients[0]);
        i = 1;
    }
    // Only a non-intra block starts with the first-code table, where "1" is run 0, level 1 rather
    // than the start of end_of_block.
    bool first = !intra;
    for (;;) {
        const int zeros = leadingZeros(bits.peek(16));
        CoefficientCode code;
        switch (zeros) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5: {
                // With at most five leading zeros the top eight bits are at least 4, so the 8-bit
                // tables' unused slots 0..3 are never read here.
                const uint32_t index = bits.peek(8);
                code = first ? dctB14First[index] : b15 ? dctB15Next[index] : dctB14Next[index];
                break;
            }
            // Each long table covers the codes with exactly that many zeros and then a one: the
            // ten bits 0000001xxx are 8..15, the longer codes 16..31 at their own width.
            case 6: code = (b15 ? dctB15Long10 : dctB14Long10)[bits.peek(10) - 8]; break;
            case 7: code = dctLong12[bits.peek(12) - 16]; break;
            case 8: code = dctLong13[bits.peek(13) - 16]; break;
            case 9: code = dctLong14[bits.peek(14) - 16]; break;
            case 10: code = dctLong15[bits.peek(15) - 16]; break;
            case 11: code = dctLong16[bits.peek(16) - 16]; break;
            // Twelve or more zeros are not a code; the block ends with nothing of that pattern
            // consumed.
            default: bits.finish(); return 0;
        }
        first = false;
        bits.read(code.length);
        if (code.run == kRunEndOfBlock) {
            // Mismatch control: an even sum of the coefficients toggles the
            // lowest bit of the last one, as the encoder's reconstruction did.
            int sum = 0;
            for (int f : coefficients) sum += f;
            // (c ^ 1) - c is the step that flips the lowest bit: 4 becomes 5 (+1), -3 becomes -4
            // (-1); adding it at position 63 corrects the row sums.
            if (!(sum & 1)) accumulate(block, 63, (coefficients[63] ^ 1) - coefficients[63]);
            bits.finish();
            return 1;
        }
        int run;
        int level;
        if (code.run == kRunEscape) {
            run = int(bits.read(6));
            // Twelve bits of two's complement: 4095 is -1, 2048 is -2048.
            level = int(bits.read(12));
            if (level >= 2048) level -= 4096;
        } else {
            run = code.run;
            level = bits.read(1) ? -code.level : code.level;
        }
        i += run;
        // i is now the scan index the coefficient lands on; 64 or more is a run past coefficient
        // 63, an error once the bits read so far are handed back.
        if (i >= 64) {
            bits.finish();
            return 0;
        }
        const int absolute = level < 0 ? -level : level;
        // An escaped level 0 gives magnitude 0, not 1.
        const int magnitude = intra ? absolute : absolute ? 2 * absolute + 1 : 0;
        const int p = scan[i++];
        const int f = dequantised(magnitude, level < 0, quant[p], intra);
        coefficients[p] = f;
        accumulate(block, p, f);
    }
}

}  // namespace

int decodeIntraB14Reference(const uint8_t scan[64], int dc) { return decodeBlock(scan, dc, true, false); }
int decodeIntraB15Reference(const uint8_t scan[64], int dc) { return decodeBlock(scan, dc, true, true); }
int decodeNonIntraReference(const uint8_t scan[64], int) { return decodeBlock(scan, 0, false, false); }

}  // namespace mpeg2
