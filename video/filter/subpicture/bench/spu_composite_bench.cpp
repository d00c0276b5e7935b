// Cost of drawing a subpicture onto 720 x 576 frames in each output format,
// against the time one frame takes to decode: a two-colour subtitle (opaque
// text with a half-blended outline over a transparent background, two thirds
// of its pixels drawn) with a button highlight, once over the whole screen
// and once as the usual band of two text lines (80 rows), with the plain
// blenders (no MMX), the MMX ones (cpuLevel 0-2) and the SSE2 ones (3).
//
//   spu_composite_bench [DECODE_MICROSECONDS]
//
// The decode time defaults to 385 us, the engine's 720 x 576 figure at cpuLevel
// 3 in the README (about 2600 frames per second).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../tests/spu_builder.h"
#include "video/filter/converters/converter_state.h"
#include "video/filter/subpicture/subpicture_decoder.h"

using namespace vfilter;
using namespace spu_test;

namespace {

constexpr int kWidth = 720, kHeight = 576, kPasses = 200;

// Every line: 20 transparent, 30 of value 1 (opaque), 10 of value 2 (half).
std::vector<Line> textLines(int count) {
    std::vector<Line> lines(static_cast<size_t>(count));
    for (Line& l : lines) {
        for (int x = 0; x < kWidth; x += 60) l.push_back({20, 0}), l.push_back({30, 1}), l.push_back({10, 2});
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    const double decodeUs = argc > 1 ? std::atof(argv[1]) : 385.0;
    auto d = std::make_unique<SubpictureDecoder>();
    const char* names[] = {"YUY2", "RGB32", "RGB24", "RGB565", "RGB555"};
    std::printf("area           format  blenders  composite us/frame  share of a %.0f us decode\n", decodeUs);
    struct Area {
        const char* name;
        int y1, y2;
    };
    struct Level {
        const char* name;
        int cpuLevel;
    };
    for (const Area area : {Area{"full screen", 0, kHeight - 1}, Area{"two lines", 480, 559}})
        for (int format = 0; format < kOutputFormatCount; ++format)
            for (const Level level : {Level{"plain", -1}, Level{"MMX", 0}, Level{"SSE2", 3}}) {
                d->reset();
                d->typeAccepted();
                SpuPaletteEntry palette[16] = {};
                palette[1] = {0, 235, 128, 128}, palette[2] = {0, 16, 128, 128}, palette[3] = {0, 145, 54, 34};
                d->setPalette(palette, sizeof palette);
                // The highlight record: HLISS 1, columns 200..519, rows 200..299,
                // colours 3 and contrast 15 for every value but the background.
                uint8_t hli[24] = {1};
                const int rect[4] = {200, 200, 520, 299};
                for (int i = 0; i < 4; ++i) hli[12 + 2 * i] = uint8_t(rect[i]), hli[13 + 2 * i] = uint8_t(rect[i] >> 8);
                hli[20] = 0x33, hli[21] = 0x30, hli[22] = 0xFF, hli[23] = 0xF0;
                d->setHighlight(hli, sizeof hli);
                const Bytes field = encodeLines(textLines((area.y2 - area.y1 + 1) / 2));
                const Bytes unit = buildUnit(field, field,
                                             cat({setArea({0, area.y1, kWidth - 1, area.y2}),
                                                  setColour(3, 2, 1, 0),
                                                  setContrast(15, 8, 15, 0),
                                                  {0x01}}));
                if (unit.size() > kSpuBufferBytes) return 1;
                const uint32_t bpp = kFormatBytesPerPixel[format];
                applySpuUnit(unit.data(), uint32_t(unit.size()), d->control, {kWidth, kHeight}, d->runs);
                d->colours.normalContrast[1] = 15, d->colours.normalContrast[2] = 8;
                d->refreshColours();
                d->show.displayOn = true;
                d->show.firstShownTime = 1;
                std::vector<uint8_t> frame(size_t(kWidth) * kHeight * bpp, 0x50);
                const SpuFrameTarget target{frame.data(), frame.size(), format,  int32_t(kWidth * bpp), bpp,
                                            format != 0,  kWidth,       kHeight, level.cpuLevel};
                double best = 1e9;
                for (int round = 0; round < 15; ++round) {
                    const auto start = std::chrono::steady_clock::now();
                    for (int i = 0; i < kPasses; ++i) d->composite(target, 1000 + i);
                    const double us =
                        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                        kPasses;
                    best = std::min(best, us);
                }
                std::printf("%-14s %-7s %-8s %10.1f %16.1f%%  (%u runs)\n", area.name, names[format], level.name, best,
                            100.0 * best / decodeUs, d->runs.count);
            }
    return 0;
}
