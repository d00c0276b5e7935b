// Frames per second of the converters against libswscale on the same
// 720 x 576 frames, every output format, and how far the two RGB results lie
// apart (the colour matrices differ slightly). Then, since the machine is
// shared, rounds that run libswscale and our plain converter at cpuLevel 3
// alternately: median and range of both and of their ratio, per format.
//   converter_bench [FRAMES [ROUNDS]]
extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <vector>

#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/converter_table.h"
#include "video/filter/converters/converters_reference.h"
#include "video/filter/converters/picture_adjust.h"

namespace {

using namespace vfilter;

// Frame size used for every converter and libswscale call.
constexpr int kWidth = 720;
constexpr int kHeight = 576;
constexpr int kFrameCount = 8;  // cycled, so the source is not one cached frame

// Planar 4:2:0: each chroma plane is a quarter of the luma size.
struct Frame {
    std::vector<uint8_t> y, cb, cr;
};

// A moving picture-like pattern: gradients, edges and some noise.
Frame makeFrame(int index) {
    Frame f;
    f.y.resize(kWidth * kHeight);
    f.cb.resize(kWidth * kHeight / 4);
    f.cr.resize(kWidth * kHeight / 4);
    // A different seed per frame; the linear congruential step's top 4 bits give noise 0-15.
    uint32_t seed = 12345u + index;
    auto noise = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 28);
    };
    for (int r = 0; r < kHeight; ++r) {
        for (int x = 0; x < kWidth; ++x) {
            // A diagonal ramp 16-235, shifted 8 per frame index, plus noise, so v can reach 250.
            int v = 16 + (x + r + 8 * index) % 220 + noise();
            // Every fifth 40 x 40 block is inverted and compressed, e.g. v = 100 becomes 235 - 33
            // = 202.
            if (((x / 40) + (r / 40) + index) % 5 == 0) v = 235 - v / 3;
            f.y[r * kWidth + x] = static_cast<uint8_t>(std::min(v, 255));
        }
    }
    for (int r = 0; r < kHeight / 2; ++r) {
        for (int x = 0; x < kWidth / 2; ++x) {
            // Chroma stays within 16-239.
            f.cb[r * kWidth / 2 + x] = static_cast<uint8_t>(16 + (x * 2 + index * 5) % 224);
            f.cr[r * kWidth / 2 + x] = static_cast<uint8_t>(16 + (r * 3 + x + index * 7) % 224);
        }
    }
    return f;
}

struct Spread {
    double median, low, high;
};
// Takes v by value so sorting leaves the caller's vector alone; an even count averages the middle
// two, e.g. 3 1 4 2 gives median 2.5, low 1, high 4.
Spread spreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

double framesPerSecond(int frames, const std::function<void(int)>& convertOne) {
    // One untimed call, so first-use costs stay out of the measurement.
    convertOne(0);  // warm up
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) convertOne(i);
    const std::chrono::duration<double> s = std::chrono::steady_clock::now() - start;
    return frames / s.count();
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 500;
    // At least one round, so spreadOf always gets values.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::vector<Frame> source;
    for (int i = 0; i < kFrameCount; ++i) source.push_back(makeFrame(i));

    std::vector<uint8_t> out(kWidth * kHeight * 4);
    PictureAdjustConstants neutral{}, adjusted{};
    setPictureAdjust(neutral, 128, 0);
    // Brightness -20 passes through uint8_t, so the setter receives 236.
    setPictureAdjust(adjusted, 150, static_cast<uint8_t>(-20));

    // Each closure converts source frame i % 8 into the shared out buffer. adjust is captured by
    // reference, so the constants must outlive the closure. bpp is accepted but unused.
    auto ours = [&](ConverterRoutine routine, uint32_t bpp, const PictureAdjustConstants& adjust) {
        return [&, routine, bpp](int i) {
            const Frame& f = source[i % kFrameCount];
            ConverterFrameState s{};
            s.yPlane = f.y.data(), s.cbPlane = f.cb.data(), s.crPlane = f.cr.data();
            s.destination = out.data();
            s.chromaWidth = kWidth / 2;
            s.rowStep = 0;
            s.height = kHeight;
            s.lumaPitch = kWidth, s.chromaPitch = kWidth / 2;
            (void)bpp;
            routine(s, adjust);
        };
    };

    // row selects the converter-table row and bpp gives libswscale's output pitch in bytes per
    // pixel.
    struct Target {
        const char* name;
        int row;
        uint32_t bpp;
        AVPixelFormat swsFormat;
    };
    const Target targets[] = {{"YUY2", kOutputYuy2, 2, AV_PIX_FMT_YUYV422},
                              {"RGB32", kOutputRgb32, 4, AV_PIX_FMT_BGRA},
                              {"RGB24", kOutputRgb24, 3, AV_PIX_FMT_BGR24},
                              {"RGB565", kOutputRgb565, 2, AV_PIX_FMT_RGB565},
                              {"RGB555", kOutputRgb555, 2, AV_PIX_FMT_RGB555}};

    std::printf("%d x %d, %d frames per measurement\n", kWidth, kHeight, frames);
    for (const Target& t : targets) {
        // With every instruction set of this machine, and held to the two
        // our converters use, for a like-for-like figure.
        auto makeContext = [&](int forcedFlags) {
            // The forced flags only need to be in force while the context is built; -1 restores
            // autodetection for what follows.
            av_force_cpu_flags(forcedFlags);
            SwsContext* c = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, t.swsFormat,
                                           SWS_BILINEAR, nullptr, nullptr, nullptr);
            av_force_cpu_flags(-1);
            return c;
        };
        SwsContext* swsAll = makeContext(-1);
        SwsContext* swsMmx = makeContext(AV_CPU_FLAG_MMX | AV_CPU_FLAG_MMXEXT);
        if (!swsAll || !swsMmx) {
            std::fprintf(stderr, "sws_getContext failed\n");
            return 1;
        }
        // The swscale closure captures sws by reference, so switching sws between timings changes
        // which context it uses.
        SwsContext* sws = swsAll;
        auto swscale = [&](int i) {
            const Frame& f = source[i % kFrameCount];
            const uint8_t* planes[3] = {f.y.data(), f.cb.data(), f.cr.data()};
            const int pitches[3] = {kWidth, kWidth / 2, kWidth / 2};
            uint8_t* dst[1] = {out.data()};
            const int dstPitch[1] = {static_cast<int>(kWidth * t.bpp)};
            sws_scale(sws, planes, pitches, 0, kHeight, dst, dstPitch);
        };
        std::printf("\n%s\n", t.name);
        std::printf("  %-40s %8.1f fps\n", "libswscale, all CPU features", framesPerSecond(frames, swscale));
        sws = swsMmx;
        std::printf("  %-40s %8.1f fps\n", "libswscale, MMX and MMX-ext only", framesPerSecond(frames, swscale));
        sws = swsAll;
        // Tables for CPU levels 0, 2 and 3, plus the reference table; rows are indexed by entry
        // number.
        const OutputConverterTable& mmx = outputConverterTable(0);
        const OutputConverterTable& ext = outputConverterTable(2);
        const OutputConverterTable& wide = outputConverterTable(3);
        const OutputConverterTable& ref = referenceConverterTable();
        struct Case {
            const char* name;
            ConverterRoutine routine;
            const PictureAdjustConstants* adjust;
        };
        const Case cases[] = {
            {"plain (entry 0), MMX", mmx.rows[t.row][0], &neutral},
            {"contrast+brightness (entry 3), MMX", mmx.rows[t.row][3], &adjusted},
            {"blend rounded (entry 4), pavgb", ext.rows[t.row][4], &neutral},
            {"blend halves (entry 8), MMX", mmx.rows[t.row][8], &neutral},
            {"blend+both (entry 11), MMX", mmx.rows[t.row][11], &adjusted},
            {"plain (entry 0), cpuLevel 3", wide.rows[t.row][0], &neutral},
            {"contrast+brightness (entry 3), cpuLevel 3", wide.rows[t.row][3], &adjusted},
            {"blend rounded (entry 4), cpuLevel 3", wide.rows[t.row][4], &neutral},
            {"blend halves (entry 8), cpuLevel 3", wide.rows[t.row][8], &neutral},
            {"plain (entry 0), plain-integer reference", ref.rows[t.row][0], &neutral},
        };
        for (const Case& c : cases) {
            std::printf("  %-40s %8.1f fps\n", c.name, framesPerSecond(frames, ours(c.routine, t.bpp, *c.adjust)));
        }

        // Compared only for RGB32, where libswscale's BGRA byte order is taken to match ours.
        if (t.row == kOutputRgb32) {
            // Same frame through both, colour bytes only (the fourth byte differs by design).
            std::vector<uint8_t> mine(out.size()), theirs(out.size());
            // Both write the shared out buffer, so each result is copied out before the other
            // runs.
            ours(mmx.rows[t.row][0], 4, neutral)(0);
            mine = out;
            swscale(0);
            theirs = out;
            double squared = 0;
            int worst = 0;
            long count = 0;
            for (size_t i = 0; i < mine.size(); ++i) {
                // Skips every fourth byte, the alpha/unused position.
                if (i % 4 == 3) continue;
                const int d = mine[i] - theirs[i];
                squared += d * d;
                worst = std::max(worst, std::abs(d));
                ++count;
            }
            const double mse = squared / count;
            std::printf("  against libswscale: PSNR %.2f dB, largest difference %d\n",
                        mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0, worst);
        }
        sws_freeContext(swsAll);
        sws_freeContext(swsMmx);
    }

    std::printf("\nalternating rounds, libswscale (all CPU features) then ours (entry 0, cpuLevel 3), %d rounds:\n",
                rounds);
    std::printf("  %-7s %-26s %-26s %s\n", "format", "libswscale fps", "ours fps", "ours / libswscale");
    for (const Target& t : targets) {
        SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, t.swsFormat,
                                         SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) {
            std::fprintf(stderr, "sws_getContext failed\n");
            return 1;
        }
        auto swscale = [&](int i) {
            const Frame& f = source[i % kFrameCount];
            const uint8_t* planes[3] = {f.y.data(), f.cb.data(), f.cr.data()};
            const int pitches[3] = {kWidth, kWidth / 2, kWidth / 2};
            uint8_t* dst[1] = {out.data()};
            const int dstPitch[1] = {static_cast<int>(kWidth * t.bpp)};
            sws_scale(sws, planes, pitches, 0, kHeight, dst, dstPitch);
        };
        const auto mine = ours(outputConverterTable(3).rows[t.row][0], t.bpp, neutral);
        std::vector<double> theirs, ourRate, ratio;
        // Each round times libswscale then ours back to back, so a change in machine load hits
        // both; ratio is per round, not a ratio of medians.
        for (int r = 0; r < rounds; ++r) {
            theirs.push_back(framesPerSecond(frames, swscale));
            ourRate.push_back(framesPerSecond(frames, mine));
            ratio.push_back(ourRate.back() / theirs.back());
        }
        sws_freeContext(sws);
        // Median and range of libswscale, ours and the per-round ratio.
        const Spread a = spreadOf(theirs), b = spreadOf(ourRate), q = spreadOf(ratio);
        std::printf("  %-7s %7.0f (%5.0f-%5.0f)      %7.0f (%5.0f-%5.0f)      %.2f (%.2f-%.2f)\n", t.name, a.median,
                    a.low, a.high, b.median, b.low, b.high, q.median, q.low, q.high);
    }
    return 0;
}
