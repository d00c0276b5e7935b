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

int16_t saturate16(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

DecoupleBandFn activeDecoupleBand = decoupleBandPlain;

}  // namespace

double couplingCoordinate(const Ac3Bsi* bsi, const Ac3AudioBlock* blk, int ch, int b) {
    const int e = blk->cplcoexp[ch][b];
    const int m = blk->cplcomant[ch][b];
    const int mantissa = e == 15 ? m * 2048 : (m + 16) * 1024;
    double cplco = mantissa * kNegativePowers.v[3 * blk->mstrcplco[ch] + e] * 8.0;
    if (bsi->acmod == 2 && blk->phsflginu && ch == 1 && blk->phsflg[b]) cplco = -cplco;
    return cplco;
}

int decoupleBandPlain(const int16_t* v, const int16_t* exponent, double cplco, int16_t* row, int n) {
    int hi = 0, lo = 0;
    for (int k = 0; k < n; ++k) {
        // |v| <= 32768 and a coordinate below 8 keep every product within 32 bits.
        const int32_t x = static_cast<int32_t>(v[k] * cplco);
        const int16_t c = saturate16(x >> exponent[k]);
        hi = c > hi ? c : hi;
        lo = c < lo ? c : lo;
        row[k] = c;
    }
    return hi > -lo ? hi : (lo < -32767 ? 32767 : -lo);
}

DecoupleBandFn decoupleBandForLevel(int cpuLevel) { return cpuLevel == 3 ? decoupleBandSse2 : decoupleBandPlain; }

void selectDecoupleKernel(int cpuLevel) { activeDecoupleBand = decoupleBandForLevel(cpuLevel); }

void decoupleChannel(int16_t* row, const Ac3Bsi* bsi, Ac3AudioBlock* blk, int ch) {
    const int16_t* bap = blk->bap[kCouplingRow];
    const int16_t* exponent = blk->exponent[kCouplingRow];
    const int end = blk->cplendmant;
    int bin = blk->cplstrtmant;
    // The mantissas of the channel: the coupling channel's, with dither
    // drawn in bin order where the coupling bap is 0 and the channel dithers.
    const int16_t* v = blk->cplmant;
    int16_t dithered[256];
    if (blk->dithflag[ch] != 0) {
        uint32_t seed = ditherState;
        for (int k = bin; k < end; ++k)
            dithered[k] = static_cast<int16_t>(bap[k] == 0 ? ditherValue(seed) : blk->cplmant[k]);
        ditherState = seed;
        v = dithered;
    }
    // The class only asks how far the largest value reaches; saturated
    // values reach as far past its edges as the full ones.
    int peak = 0;
    int band = -1;
    for (int s = 0; s < blk->ncplsubnd && bin < end;) {
        // One band: its first sub-band and every one that continues it.
        ++band;
        int stop = bin + 12;
        for (++s; s < blk->ncplsubnd && blk->cplbndstrc[s] != 0; ++s) stop += 12;
        if (stop > end) stop = end;
        const int p =
            activeDecoupleBand(v + bin, exponent + bin, couplingCoordinate(bsi, blk, ch, band), row + bin, stop - bin);
        peak = p > peak ? p : peak;
        bin = stop;
    }
    updateHeadroomClass(blk->headroomClass[ch], peak);
}

}  // namespace ac3
