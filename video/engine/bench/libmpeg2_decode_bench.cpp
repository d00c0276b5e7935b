// libmpeg2_decode_bench STREAM.m2v... [--passes N]
// The speed reference for video_decode_bench: libmpeg2 (with the
// accelerations it detects) decoding the same streams from memory in the same
// way, timed the same way, so both figures exclude process start and file
// reading.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <mpeg2dec/mpeg2.h>
}

namespace {

// Reads the whole file into memory. Open failure, a size of zero or less, or a read that gets
// nothing all give an empty vector; a short read shrinks it to the bytes actually read.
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

// Each call builds and closes its own decoder, so every pass starts cold. The stream is handed
// over in 64 KiB pieces only when the parser asks for more, and the loop ends at the first request
// after the last byte.
long decodeOnce(std::vector<uint8_t>& stream) {
    mpeg2dec_t* decoder = mpeg2_init();
    const mpeg2_info_t* info = mpeg2_info(decoder);
    long frames = 0;
    size_t at = 0;
    constexpr size_t kPiece = 65536;
    for (;;) {
        const mpeg2_state_t state = mpeg2_parse(decoder);
        if (state == STATE_BUFFER) {
            if (at >= stream.size()) break;
            const size_t n = std::min(kPiece, stream.size() - at);
            mpeg2_buffer(decoder, stream.data() + at, stream.data() + at + n);
            at += n;
        } else if ((state == STATE_SLICE || state == STATE_END || state == STATE_INVALID_END) && info->display_fbuf) {
            ++frames;
        }
    }
    mpeg2_close(decoder);
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    int passes = 5;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        // The option takes the next argument; a value below 1 (including anything atoi reads as 0)
        // becomes 1.
        if (!std::strcmp(argv[i], "--passes") && i + 1 < argc) {
            passes = std::max(1, std::atoi(argv[++i]));
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: libmpeg2_decode_bench STREAM.m2v... [--passes N]\n");
        return 1;
    }
    for (const char* file : files) {
        auto stream = readFile(file);
        if (stream.empty()) {
            std::fprintf(stderr, "libmpeg2_decode_bench: cannot read %s\n", file);
            return 1;
        }
        // The time kept is the fastest pass; the frame count comes from the last pass, since every
        // pass decodes the same bytes.
        double best = 1e30;
        long frames = 0;
        for (int pass = 0; pass < passes; ++pass) {
            const auto t0 = std::chrono::steady_clock::now();
            frames = decodeOnce(stream);
            const auto t1 = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        }
        std::printf("%s: %ld frames, best of %d passes %.3f s, %.1f frames/s\n", file, frames, passes, best,
                    frames / best);
    }
    return 0;
}
