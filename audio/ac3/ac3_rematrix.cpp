#include "audio/ac3/ac3_rematrix.h"

namespace ac3 {
namespace {

constexpr int kBandFirst[4] = {13, 25, 37, 61};
constexpr int kBandEnd[4] = {25, 37, 61, 253};  // exclusive

int16_t saturate16(int v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

}  // namespace

int rematrixBandCount(const Ac3AudioBlock* blk) {
    if (!blk->cplinu || blk->cplbegf > 2) return 4;
    return blk->cplbegf == 0 ? 2 : 3;
}

void rematrix(Ac3AudioBlock* blk, int16_t rows[6][256]) {
    const int bands = rematrixBandCount(blk);
    for (int band = 0; band < bands; ++band) {
        if (!blk->rematflg[band]) continue;
        int end = kBandEnd[band];
        if (blk->cplinu && band == bands - 1)
            end = 37 + 12 * blk->cplbegf;  // the last band stops where coupling starts
        for (int bin = kBandFirst[band]; bin < end; ++bin) {
            const int a = rows[0][bin];
            const int d = rows[1][bin];
            // Saturated: a wrapped sum would flip the sign of the coefficient.
            rows[0][bin] = saturate16(a + d);
            rows[1][bin] = saturate16(a - d);
        }
    }
}

}  // namespace ac3
