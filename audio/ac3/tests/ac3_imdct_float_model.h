// A/52's inverse transform in double precision, straight from its
// equations, as the yardstick for the fixed-point transforms. Coefficients
// are Q15 (32768 stands for 1.0); results are the standard's x[n] before
// overlap-add (pcm[n] = 2 * (x[n] + delay[n])).
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "audio/ac3/ac3_imdct.h"

namespace ac3::testing {

// Divides by 32767 rather than 32768 because the window table's peak entry, kImdctWindow[255], is
// 32767 and must map to exactly 1.0.
inline double windowAt(int n) { return kImdctWindow[n] / 32767.0; }

// The 512-point transform: 512 windowed samples.
inline std::vector<double> floatImdct512(const int16_t* coefficients) {
    const int N = 512;
    const double pi = std::acos(-1.0);
    std::vector<double> X(256);
    // Q15 to real with 32768 as 1.0, so the coefficient -32768 becomes exactly -1.0 and 16384
    // becomes 0.5.
    for (int k = 0; k < 256; ++k) X[k] = coefficients[k] / 32768.0;
    std::vector<std::complex<double>> Z(128), y(128);
    for (int k = 0; k < 128; ++k) {
        // Pre-twiddle: multiplies by -cos(theta) - j sin(theta) with theta = 2 pi (8k+1) / 4096,
        // pairing the mirrored odd coefficient X[255-2k] as real part with the even coefficient
        // X[2k] as imaginary part.
        std::complex<double> tw(-std::cos(2 * pi * (8 * k + 1) / (8.0 * N)),
                                -std::sin(2 * pi * (8 * k + 1) / (8.0 * N)));
        Z[k] = std::complex<double>(X[N / 2 - 2 * k - 1], X[2 * k]) * tw;
    }
    for (int n = 0; n < 128; ++n) {
        std::complex<double> z = 0;
        // A direct 128-point inverse DFT, O(n^2) but exact: 8 pi k n / 512 equals 2 pi k n / 128.
        for (int k = 0; k < 128; ++k) z += Z[k] * std::polar(1.0, 8 * pi * k * n / N);
        std::complex<double> tw(-std::cos(2 * pi * (8 * n + 1) / (8.0 * N)),
                                -std::sin(2 * pi * (8 * n + 1) / (8.0 * N)));
        // The post-twiddle uses the same angles as the pre-twiddle, indexed by output n.
        y[n] = z * tw;
    }
    std::vector<double> x(512);
    auto w = windowAt;
    // Each pass writes one even and one odd sample in each quarter of the 512 outputs. The last
    // two quarters read the 256-entry window backwards (255 - 2n, 254 - 2n, ...), which gives the
    // symmetric second half of the window.
    for (int n = 0; n < 64; ++n) {
        x[2 * n] = -y[64 + n].imag() * w(2 * n);
        x[2 * n + 1] = y[64 - n - 1].real() * w(2 * n + 1);
        x[128 + 2 * n] = -y[n].real() * w(128 + 2 * n);
        x[128 + 2 * n + 1] = y[128 - n - 1].imag() * w(128 + 2 * n + 1);
        x[256 + 2 * n] = -y[64 + n].real() * w(255 - 2 * n);
        x[256 + 2 * n + 1] = y[64 - n - 1].imag() * w(254 - 2 * n);
        x[384 + 2 * n] = y[n].imag() * w(127 - 2 * n);
        x[384 + 2 * n + 1] = -y[128 - n - 1].real() * w(126 - 2 * n);
    }
    return x;
}

// The 256-point pair of a block-switched channel: 512 windowed samples.
inline std::vector<double> floatImdct256(const int16_t* coefficients) {
    // N stays 512 so that the (8k+1) / (4N) angles and the N/4 index below describe the 256-point
    // transform.
    const int N = 512;
    const double pi = std::acos(-1.0);
    std::vector<double> X1(128), X2(128);
    for (int k = 0; k < 128; ++k) {
        // The coefficients are interleaved: even bins feed the first short transform and odd bins
        // feed the second.
        X1[k] = coefficients[2 * k] / 32768.0;
        X2[k] = coefficients[2 * k + 1] / 32768.0;
    }
    auto half = [&](const std::vector<double>& Xh) {
        std::vector<std::complex<double>> Z(64), y(64);
        for (int k = 0; k < 64; ++k) {
            std::complex<double> tw(-std::cos(2 * pi * (8 * k + 1) / (4.0 * N)),
                                    -std::sin(2 * pi * (8 * k + 1) / (4.0 * N)));
            Z[k] = std::complex<double>(Xh[N / 4 - 2 * k - 1], Xh[2 * k]) * tw;
        }
        for (int n = 0; n < 64; ++n) {
            std::complex<double> z = 0;
            // 16 pi k n / 512 equals 2 pi k n / 64, so this is a direct 64-point inverse DFT.
            for (int k = 0; k < 64; ++k) z += Z[k] * std::polar(1.0, 16 * pi * k * n / N);
            std::complex<double> tw(-std::cos(2 * pi * (8 * n + 1) / (4.0 * N)),
                                    -std::sin(2 * pi * (8 * n + 1) / (4.0 * N)));
            y[n] = z * tw;
        }
        return y;
    };
    auto y1 = half(X1), y2 = half(X2);
    std::vector<double> x(512);
    auto w = windowAt;
    // The first short transform fills samples 0..255 and the second fills 256..511, each under its
    // half of the window.
    for (int n = 0; n < 64; ++n) {
        x[2 * n] = -y1[n].imag() * w(2 * n);
        x[2 * n + 1] = y1[64 - n - 1].real() * w(2 * n + 1);
        x[128 + 2 * n] = -y1[n].real() * w(128 + 2 * n);
        x[128 + 2 * n + 1] = y1[64 - n - 1].imag() * w(128 + 2 * n + 1);
        x[256 + 2 * n] = -y2[n].real() * w(255 - 2 * n);
        x[256 + 2 * n + 1] = y2[64 - n - 1].imag() * w(254 - 2 * n);
        x[384 + 2 * n] = y2[n].imag() * w(127 - 2 * n);
        x[384 + 2 * n + 1] = -y2[64 - n - 1].real() * w(126 - 2 * n);
    }
    return x;
}

}  // namespace ac3::testing
