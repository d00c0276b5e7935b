// idct_ieee1180: checks the engine's inverse DCT (the fused row transform of
// the coefficient kernels followed by the column pass) by the IEEE 1180-1990
// procedure: random blocks in three ranges and both signs, forward DCT and
// reference inverse DCT in double precision, and the peak, mean and
// mean-square errors against the reference, each held to the procedure's
// limits. Exits 1 when a limit is passed.
//
//   idct_ieee1180 [blocks]   (default 10000 per run)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "video/engine/coefficient_tables.h"
#include "video/engine/idct.h"

namespace {

// The procedure's own pseudo-random generator, in 32-bit arithmetic.
struct Ieee1180Random {
    uint32_t state = 1;
    long next(long low, long high) {
        state = state * 1103515245u + 12345u;
        const double x = double(state & 0x7ffffffe) / double(0x7fffffff) * double(low + high + 1);
        return long(x) - low;
    }
};

constexpr double kPi = 3.14159265358979323846;

double basis(int n, int u) {
    const double c = u == 0 ? std::sqrt(0.5) : 1.0;
    return c * std::cos((2 * n + 1) * u * kPi / 16.0) / 2.0;
}

void forwardDct(const int in[64], int out[64]) {
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double s = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) s += in[y * 8 + x] * basis(x, u) * basis(y, v);
            long r = std::lround(s);
            out[v * 8 + u] = int(r < -2048 ? -2048 : r > 2047 ? 2047 : r);
        }
}

int clip256(long v) { return int(v < -256 ? -256 : v > 255 ? 255 : v); }

void referenceIdct(const int in[64], int out[64]) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double s = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) s += in[v * 8 + u] * basis(x, u) * basis(y, v);
            out[y * 8 + x] = clip256(std::lround(s));
        }
}

// The engine's transform: each coefficient's 32-bit products with its row of
// the table accumulated into its row, as the coefficient kernels do, then the
// column pass.
void engineIdct(const int in[64], int out[64]) {
    int32_t block[64] = {};
    for (int p = 0; p < 64; ++p)
        for (int k = 0; k < 8; ++k) block[(p & ~7) + k] += in[p] * mpeg2::rowIdctTable[p][k];
    int16_t residual[64];
    mpeg2::idctResidualReference(block, residual);
    for (int i = 0; i < 64; ++i) out[i] = clip256(residual[i]);
}

struct Figures {
    int peak = 0;
    double worstPixelMse = 0, overallMse = 0, worstPixelMean = 0, overallMean = 0;
};

Figures run(long low, long high, int sign, int blocks) {
    Ieee1180Random random;
    long errorSum[64] = {}, squareSum[64] = {};
    Figures f;
    for (int b = 0; b < blocks; ++b) {
        int pixels[64], coefficients[64], expected[64], actual[64];
        for (int& p : pixels) p = int(random.next(low, high)) * sign;
        forwardDct(pixels, coefficients);
        referenceIdct(coefficients, expected);
        engineIdct(coefficients, actual);
        for (int i = 0; i < 64; ++i) {
            const int e = actual[i] - expected[i];
            f.peak = std::max(f.peak, std::abs(e));
            errorSum[i] += e;
            squareSum[i] += long(e) * e;
        }
    }
    long totalError = 0, totalSquare = 0;
    for (int i = 0; i < 64; ++i) {
        f.worstPixelMse = std::max(f.worstPixelMse, double(squareSum[i]) / blocks);
        f.worstPixelMean = std::max(f.worstPixelMean, std::fabs(double(errorSum[i]) / blocks));
        totalError += errorSum[i];
        totalSquare += squareSum[i];
    }
    f.overallMse = double(totalSquare) / (64.0 * blocks);
    f.overallMean = double(totalError) / (64.0 * blocks);  // signed: shows the bias
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int blocks = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::printf("IEEE 1180 characterisation, %d blocks per run\n", blocks);
    std::printf(
        "limits: peak <= 1, pixel mse <= 0.06, overall mse <= 0.02, pixel mean <= 0.015, overall mean <= 0.0015\n\n");
    std::printf("%-10s %4s %5s %10s %12s %11s %13s  %s\n", "range", "sign", "peak", "pixel mse", "overall mse",
                "pixel mean", "overall mean", "verdict");
    const long ranges[][2] = {{256, 255}, {5, 5}, {300, 300}};
    bool allWithin = true;
    for (const auto& range : ranges) {
        for (int sign : {1, -1}) {
            const Figures f = run(range[0], range[1], sign, blocks);
            const bool pass = f.peak <= 1 && f.worstPixelMse <= 0.06 && f.overallMse <= 0.02 &&
                              f.worstPixelMean <= 0.015 && std::fabs(f.overallMean) <= 0.0015;
            allWithin = allWithin && pass;
            char label[32];
            std::snprintf(label, sizeof label, "-%ld..%ld", range[0], range[1]);
            std::printf("%-10s %4s %5d %10.4f %12.4f %11.4f %+13.5f  %s\n", label, sign > 0 ? "+" : "-", f.peak,
                        f.worstPixelMse, f.overallMse, f.worstPixelMean, f.overallMean, pass ? "within" : "outside");
        }
    }
    int zero[64] = {}, out[64];
    engineIdct(zero, out);
    bool allZero = true;
    for (int v : out) allZero = allZero && v == 0;
    std::printf("\nall-zero input gives all-zero output: %s\n", allZero ? "yes" : "no");
    std::printf("verdict: %s\n", allWithin && allZero ? "pass" : "fail");
    return allWithin && allZero ? 0 : 1;
}
