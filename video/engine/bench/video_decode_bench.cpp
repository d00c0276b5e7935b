// video_decode_bench STREAM.m2v... [--passes N] [--cpu-level L] [--from-file]
// Decoding speed of the whole engine: each stream is read into memory once,
// then decoded N times from memory the way the filter drives the engine (appended in
// pieces, one picture at a time, the last reference flushed), with no output.
// Prints frames per second of the fastest pass, for the detected CPU level or
// the forced one. --from-file instead makes one pass that reads the file in
// pieces as it goes, for timing whole processes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "video/engine/engine_state.h"
#include "video/engine/frame_stores.h"
#include "video/engine/message_box.h"
#include "video/engine/test_hooks.h"
#include "video/engine/video_decoder.h"

namespace {

std::vector<uint8_t> readFile(const char* path) {
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path, "rb");
    if (!f) return data;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size > 0) {
        data.resize(size_t(size));
        data.resize(std::fread(data.data(), 1, data.size(), f));
    }
    std::fclose(f);
    return data;
}

// One pass over the whole stream; returns the frames shown and the seconds
// from the first append to the last frame. Returning the engine to its
// start-up state (clearing the ring) is left out of the time: the filter
// does it once, not per stream. A fresh process starts in that state, so a
// single pass (`fresh`) skips it, as the filter's process does.
// `next(&length)` gives the next piece of the stream, at most 65,536 bytes,
// and its length (0 at the end).
template <class NextPiece>
long decodeOnce(NextPiece next, int level, bool fresh, double* seconds) {
    if (!fresh) mpeg2::resetEngineForTesting();
    mpeg2::initDecoder();
    if (level >= 0) mpeg2::forceCpuLevelForTesting(level);
    const auto t0 = std::chrono::steady_clock::now();
    bool opened = false;
    int references = 0;
    long frames = 0;
    auto decodeOne = [&]() {
        if (!opened) {
            mpeg2::SequenceInfo info;
            if (!mpeg2::openSequence(&info)) return false;
            opened = true;
        }
        if (!mpeg2::decodeNextPictureHeaders()) return false;
        const int type = mpeg2::pictureCodingType();
        if (type == 3 && references < 2) return true;
        mpeg2::FramePlanes display;
        mpeg2::decodePicture(&display);
        while (!mpeg2::isFrameComplete()) {
            if (!mpeg2::decodeNextPictureHeaders()) return false;
            mpeg2::decodePicture(&display);
        }
        if (type != 3) ++references;
        if (type == 3 || references >= 2) ++frames;
        return true;
    };
    size_t length;
    for (const uint8_t* piece = next(&length); length > 0; piece = next(&length)) {
        mpeg2::appendBitstream(piece, uint32_t(length));
        while (mpeg2::hasDecodableData() && decodeOne()) {
        }
    }
    mpeg2::signalEndOfStream();
    while (!mpeg2::isDrained() && decodeOne()) {
    }
    mpeg2::FramePlanes last;
    if (references > 0 && mpeg2::flushLastReference(&last)) ++frames;
    mpeg2::clearPackedState();
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    int passes = 5, level = -1;
    bool fromFile = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--passes") && i + 1 < argc) {
            passes = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--cpu-level") && i + 1 < argc) {
            level = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--from-file")) {
            fromFile = true;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: video_decode_bench STREAM.m2v... [--passes N] [--cpu-level L] [--from-file]\n");
        return 1;
    }
    mpeg2::recordMessageBoxesForTesting(true);
    bool fresh = true;  // the engine is still in its start-up state
    for (const char* file : files) {
        double best = 1e30;
        long frames = 0;
        if (fromFile) {
            // One pass read from the file in pieces as it decodes, the way
            // mpeg2dec reads it: for timing whole processes.
            FILE* f = std::fopen(file, "rb");
            if (!f) {
                std::fprintf(stderr, "video_decode_bench: cannot read %s\n", file);
                return 1;
            }
            static uint8_t piece[65536];
            frames = decodeOnce(
                [&](size_t* length) {
                    *length = std::fread(piece, 1, sizeof piece, f);
                    return static_cast<const uint8_t*>(piece);
                },
                level, fresh, &best);
            std::fclose(f);
            passes = 1;
        } else {
            const auto stream = readFile(file);
            if (stream.empty()) {
                std::fprintf(stderr, "video_decode_bench: cannot read %s\n", file);
                return 1;
            }
            for (int pass = 0; pass < passes; ++pass) {
                double seconds = 0;
                size_t at = 0;
                frames = decodeOnce(
                    [&](size_t* length) {
                        *length = std::min<size_t>(65536, stream.size() - at);
                        const uint8_t* piece = stream.data() + at;
                        at += *length;
                        return piece;
                    },
                    level, false, &seconds);
                best = std::min(best, seconds);
            }
        }
        fresh = false;
        std::printf("%s: %dx%d, %ld frames, cpuLevel %d, best of %d passes %.3f s, %.1f frames/s\n", file,
                    mpeg2::sequenceState.horizontalSize, mpeg2::sequenceState.verticalSize, frames, mpeg2::cpuLevel(),
                    passes, best, frames / best);
    }
    // The frame stores go back as the filter gives them back.
    mpeg2::closeDecoder();
    return 0;
}
