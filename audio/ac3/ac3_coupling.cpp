#include "audio/ac3/ac3_coupling.h"

#include <cmath>

#include "audio/ac3/ac3_dither.h"
#include "audio/ac3/ac3_mantissas.h"

namespace ac3 {
namespace {

// 2^-15 ... 2^-39.
struct PowersOfTwo {
    double v[25];
    PowersOfTwo() {
        for (int i = 0; i < 25; ++i) v[i] = std::ldexp(1.0, -(15 + i));
    }
};
const PowersOfTwo kNegativePowers;

int16_t saturate16(int64_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

}  // namespace

double couplingCoordinate(const Ac3Bsi* bsi, const Ac3AudioBlock* blk, int ch, int b) {
    const int e = blk->cplcoexp[ch][b];
    const int m = blk->cplcomant[ch][b];
    const int mantissa = e == 15 ? m * 2048 : (m + 16) * 1024;
    double cplco = mantissa * kNegativePowers.v[3 * blk->mstrcplco[ch] + e] * 8.0;
    if (bsi->acmod == 2 && blk->phsflginu && ch == 1 && blk->phsflg[b]) cplco = -cplco;
    return cplco;
}

void decoupleChannel(int16_t* row, const Ac3Bsi* bsi, Ac3AudioBlock* blk, int ch) {
    const int16_t* bap = blk->bap[kCouplingRow];
    const int16_t* exponent = blk->exponent[kCouplingRow];
    const bool dither = blk->dithflag[ch] != 0;
    // The generator in a local for the loop, and the class from the extremes
    // of the bins (the class only asks how far the largest one reaches).
    // |v| <= 32768 and a coordinate below 8 keep every product within 32 bits.
    uint32_t seed = ditherState;
    int32_t hi = 0, lo = 0;
    int band = -1;
    const int end = blk->cplendmant;
    int bin = blk->cplstrtmant;
    for (int s = 0; s < blk->ncplsubnd && bin < end;) {
        // One band: its first sub-band and every one that continues it.
        ++band;
        int stop = bin + 12;
        for (++s; s < blk->ncplsubnd && blk->cplbndstrc[s] != 0; ++s) stop += 12;
        if (stop > end) stop = end;
        const double cplco = couplingCoordinate(bsi, blk, ch, band);
        for (; bin < stop; ++bin) {
            const int v = dither && bap[bin] == 0 ? ditherValue(seed) : blk->cplmant[bin];
            const int32_t x = static_cast<int32_t>(v * cplco);
            const int32_t c = x >> exponent[bin];
            hi = c > hi ? c : hi;
            lo = c < lo ? c : lo;
            row[bin] = saturate16(c);
        }
    }
    ditherState = seed;
    const int32_t peak = hi > -lo ? hi : -lo;
    updateHeadroomClass(blk->headroomClass[ch], static_cast<int>(peak > 65536 ? 65536 : peak));
}

}  // namespace ac3
