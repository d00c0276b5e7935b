// Comparison of decoded pictures (raw I420) and sound (S16LE).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace compare {

// PSNR of 8-bit samples in dB; identical planes give `identicalDb`.
constexpr double identicalDb = 99.0;
double psnr8(const uint8_t* a, const uint8_t* b, size_t count);
// Mean of a - b over the samples: a bias that PSNR does not tell from noise.
double meanDifference8(const uint8_t* a, const uint8_t* b, size_t count);

struct FramePsnr {
    double y, cb, cr;
    double meanDifferenceY;  // luma, A - B
};

// Per-frame PSNR of two I420 sequences of one geometry; compares as many
// whole frames as both hold. `frameCountA`/`frameCountB` report the counts.
std::vector<FramePsnr> psnrI420(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height,
                                size_t* frameCountA = nullptr, size_t* frameCountB = nullptr);

struct PsnrSummary {
    double minY = identicalDb, minC = identicalDb, meanY = 0, meanC = 0;
    double largestMeanDifferenceY = 0;  // the frame's luma mean difference farthest from 0, signed
};
PsnrSummary summarize(const std::vector<FramePsnr>& frames);

// Signal-to-noise ratio in dB of `test` against `reference` (S16 samples).
double snr16(const int16_t* reference, const int16_t* test, size_t count);

std::vector<uint8_t> readFile(const std::string& path);
std::vector<int16_t> toSamples(const std::vector<uint8_t>& bytes);

}  // namespace compare
