// ac3decode [--cpu-level L] IN.ac3 OUT.s16le
// Decodes an AC-3 elementary stream with the decoder core and writes the
// stereo PCM as raw interleaved S16LE. The input goes through decodeFrame in
// windows of 8192 bytes, dropping what each call says, as the filter does.
// Prints the stream's sample rate and the frame count to stderr.
// --cpu-level runs the kernels of that processor level (0-3) instead of
// the detected one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/ac3/ac3_decoder.h"
#include "audio/ac3/ac3_imdct.h"

namespace {

constexpr uint32_t kWindow = 8192;
// A frame found at the window's end may reach this far past it, and the bit
// reader a few bytes further.
constexpr size_t kReadSlack = ac3::kMaxFrameBytes + 16;

bool readFile(const char* path, std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int cpuLevel = -1;
    if (argc == 5 && std::strcmp(argv[1], "--cpu-level") == 0) {
        cpuLevel = std::atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 || cpuLevel < -1 || cpuLevel > 3) {
        std::fprintf(stderr, "usage: ac3decode [--cpu-level 0-3] IN.ac3 OUT.s16le\n");
        return 2;
    }
    if (cpuLevel >= 0) ac3::forceSynthesisCpuLevelForTesting(cpuLevel);
    std::vector<uint8_t> data;
    if (!readFile(argv[1], data)) {
        std::fprintf(stderr, "ac3decode: cannot read %s\n", argv[1]);
        return 1;
    }
    const size_t size = data.size();
    data.resize(size + kReadSlack, 0);
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "ac3decode: cannot write %s\n", argv[2]);
        return 1;
    }

    ac3::ac3DecoderInit();
    static uint8_t pcm[ac3::kMaxOutputBytes];
    size_t pos = 0;
    long frames = 0, blocks = 0;
    while (pos < size) {
        uint32_t len = size - pos < kWindow ? static_cast<uint32_t>(size - pos) : kWindow;
        int bytes = ac3::decodeFrame(data.data() + pos, &len, pcm);
        if (bytes > 0) {
            ++frames;
            blocks += bytes / 1024;
            if (std::fwrite(pcm, 1, bytes, out) != static_cast<size_t>(bytes)) {
                std::fprintf(stderr, "ac3decode: write failed\n");
                return 1;
            }
        }
        if (len == 0) break;  // a frame cut off by the end of the file
        pos += len;
    }
    ac3::ac3DecoderStop();
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "ac3decode: write failed\n");
        return 1;
    }
    std::fprintf(stderr, "%ld frames, %ld blocks, %d Hz\n", frames, blocks,
                 static_cast<int>(ac3::ac3StreamSampleRate()));
    return 0;
}
