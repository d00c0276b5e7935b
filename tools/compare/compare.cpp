/*
 * Measures how far apart two decoded outputs are: 8-bit planes by PSNR and by signed mean
 * difference, raw I420 sequences frame by frame, and 16-bit sound by SNR. psnrI420 cuts both
 * buffers into whole frames and calls psnr8 and meanDifference8 on each plane. summarize folds
 * those per-frame results into minimums, means and the largest signed luma bias. readFile and
 * toSamples turn files into the byte and sample vectors that the measures take.
 */
#include "tools/compare/compare.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace compare {

double psnr8(const uint8_t* a, const uint8_t* b, size_t count) {
    if (count == 0) return identicalDb;
    uint64_t sse = 0;
    for (size_t i = 0; i < count; ++i) {
        int d = int(a[i]) - int(b[i]);
        // Each term is at most 255 × 255 = 65025, summed in 64 bits.
        sse += uint64_t(d * d);
    }
    if (sse == 0) return identicalDb;
    double mse = double(sse) / double(count);
    // For example, one sample off by 255 in 100 gives an MSE of 650.25, so 10·log10(100) = 20 dB.
    // The result is capped at identicalDb.
    return std::min(identicalDb, 10.0 * std::log10(255.0 * 255.0 / mse));
}

double meanDifference8(const uint8_t* a, const uint8_t* b, size_t count) {
    if (count == 0) return 0;
    int64_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum += int(a[i]) - int(b[i]);
    return double(sum) / double(count);
}

std::vector<FramePsnr> psnrI420(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height,
                                size_t* frameCountA, size_t* frameCountB) {
    const size_t luma = size_t(width) * height;
    // Chroma sizes round up: a 5-by-3 picture has 3-by-2 chroma, which is 6 bytes per plane.
    const size_t chroma = size_t((width + 1) / 2) * ((height + 1) / 2);
    const size_t frame = luma + 2 * chroma;
    // Integer division drops any trailing partial frame.
    const size_t na = a.size() / frame, nb = b.size() / frame;
    if (frameCountA) *frameCountA = na;
    if (frameCountB) *frameCountB = nb;
    std::vector<FramePsnr> out;
    for (size_t f = 0; f < std::min(na, nb); ++f) {
        const uint8_t* pa = a.data() + f * frame;
        const uint8_t* pb = b.data() + f * frame;
        out.push_back({psnr8(pa, pb, luma), psnr8(pa + luma, pb + luma, chroma),
                       psnr8(pa + luma + chroma, pb + luma + chroma, chroma), meanDifference8(pa, pb, luma)});
    }
    return out;
}

PsnrSummary summarize(const std::vector<FramePsnr>& frames) {
    PsnrSummary s;
    if (frames.empty()) return s;
    for (const auto& f : frames) {
        s.minY = std::min(s.minY, f.y);
        // Cb and Cr share one minimum.
        s.minC = std::min({s.minC, f.cb, f.cr});
        s.meanY += f.y;
        s.meanC += (f.cb + f.cr) / 2;
        // Compared by magnitude but stored signed. On a tie, the earlier frame stays.
        if (std::fabs(f.meanDifferenceY) > std::fabs(s.largestMeanDifferenceY))
            s.largestMeanDifferenceY = f.meanDifferenceY;
    }
    s.meanY /= double(frames.size());
    s.meanC /= double(frames.size());
    return s;
}

double snr16(const int16_t* reference, const int16_t* test, size_t count) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < count; ++i) {
        double r = reference[i], d = double(test[i]) - r;
        signal += r * r;
        noise += d * d;
    }
    if (noise == 0) return identicalDb;
    // Noise over an all-zero reference gives -identicalDb.
    if (signal == 0) return -identicalDb;
    return std::min(identicalDb, 10.0 * std::log10(signal / noise));
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<int16_t> toSamples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> s(bytes.size() / 2);
    // Little-endian: the low byte comes first. An odd trailing byte is dropped.
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(uint16_t(bytes[2 * i]) | uint16_t(bytes[2 * i + 1]) << 8);
    return s;
}

}  // namespace compare
