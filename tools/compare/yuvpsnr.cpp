// yuvpsnr A.yuv B.yuv WIDTH HEIGHT [--frames]
// Per-frame PSNR (Y, Cb, Cr) and mean luma difference (A - B) of two raw
// I420 files of one geometry, then a summary line. Exit 1 when the frame
// counts differ.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/compare/compare.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: yuvpsnr A.yuv B.yuv WIDTH HEIGHT [--frames]\n");
        return 2;
    }
    const bool perFrame = argc > 5 && std::strcmp(argv[5], "--frames") == 0;
    auto a = compare::readFile(argv[1]), b = compare::readFile(argv[2]);
    size_t na = 0, nb = 0;
    auto frames = compare::psnrI420(a, b, std::atoi(argv[3]), std::atoi(argv[4]), &na, &nb);
    if (perFrame)
        for (size_t i = 0; i < frames.size(); ++i)
            std::printf("frame %zu: Y %.2f Cb %.2f Cr %.2f  dY %+.3f\n", i, frames[i].y, frames[i].cb, frames[i].cr,
                        frames[i].meanDifferenceY);
    auto s = compare::summarize(frames);
    std::printf("frames %zu/%zu  Y min %.2f mean %.2f  C min %.2f mean %.2f  dY largest %+.3f\n", na, nb, s.minY,
                s.meanY, s.minC, s.meanC, s.largestMeanDifferenceY);
    return na == nb ? 0 : 1;
}
