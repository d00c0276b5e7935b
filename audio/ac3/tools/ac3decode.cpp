// ac3decode [--cpu-level L] IN.ac3 OUT.s16le
// Decodes an AC-3 elementary stream with the decoder core and writes the
// stereo PCM as raw interleaved S16LE. The input goes through decodeFrame in
// windows of 8192 bytes, dropping what each call says, as the filter does;
// the file is read in pieces as the decode goes, as a player reads it.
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
// The bit reader may look a few bytes past a frame's end.
constexpr size_t kReadSlack = 16;
// Input is read in pieces as it is decoded (a whole file held at once costs
// more in page faults and copies than the decode of its first seconds).
constexpr size_t kChunk = 1 << 16;

// The input file through a sliding buffer: every window handed out holds the
// same bytes as the file held whole would, zeros past its end.
class InputStream {
public:
    explicit InputStream(FILE* f) : file_(f), buffer_(kChunk + kWindow + kReadSlack, 0) {}

    // Makes bytes [0, kWindow) of the current position readable (plus the
    // slack); false on a read error.
    bool fill() {
        if (begin_ + kWindow <= end_ || eof_) return true;
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        while (!eof_ && end_ < buffer_.size() - kReadSlack) {
            const size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - kReadSlack - end_, file_);
            end_ += n;
            if (n == 0) {
                if (std::ferror(file_)) return false;
                eof_ = true;
            }
        }
        std::memset(buffer_.data() + end_, 0, buffer_.size() - end_);
        return true;
    }
    const uint8_t* data() const { return buffer_.data() + begin_; }
    size_t available() const { return end_ - begin_; }
    void drop(size_t n) { begin_ += n; }

private:
    FILE* file_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
};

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
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "ac3decode: cannot read %s\n", argv[1]);
        return 1;
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "ac3decode: cannot write %s\n", argv[2]);
        return 1;
    }
    static char outBuffer[1 << 16];
    std::setvbuf(out, outBuffer, _IOFBF, sizeof outBuffer);

    ac3::ac3DecoderInit();
    static uint8_t pcm[ac3::kMaxOutputBytes];
    InputStream input(in);
    long frames = 0, blocks = 0;
    for (;;) {
        if (!input.fill()) {
            std::fprintf(stderr, "ac3decode: cannot read %s\n", argv[1]);
            return 1;
        }
        const size_t left = input.available();
        if (left == 0) break;
        uint32_t len = left < kWindow ? static_cast<uint32_t>(left) : kWindow;
        int bytes = ac3::decodeFrame(input.data(), &len, pcm);
        if (bytes > 0) {
            ++frames;
            blocks += bytes / 1024;
            if (std::fwrite(pcm, 1, bytes, out) != static_cast<size_t>(bytes)) {
                std::fprintf(stderr, "ac3decode: write failed\n");
                return 1;
            }
        }
        if (len == 0) break;  // a frame cut off by the end of the file
        input.drop(len);
    }
    std::fclose(in);
    ac3::ac3DecoderStop();
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "ac3decode: write failed\n");
        return 1;
    }
    std::fprintf(stderr, "%ld frames, %ld blocks, %d Hz\n", frames, blocks,
                 static_cast<int>(ac3::ac3StreamSampleRate()));
    return 0;
}
