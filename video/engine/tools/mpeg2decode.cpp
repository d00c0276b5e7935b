// mpeg2decode: decodes an MPEG-2 video elementary stream through the engine,
// appending it in pieces with time stamps as the video filter does, and
// writes the frames in display order as raw I420.
//
//   mpeg2decode [--coded-size] [--piece-bytes N] [--cpu-level L] [--times]
//               [--no-flush] input.m2v output.yuv
//
// Without --coded-size frames are cropped to the sequence's display size
// (horizontal_size x vertical_size), with chroma rounded up, as ffmpeg
// writes them. Exit status: 0 success, 1 usage or file error, 2 the stream
// was refused or had no sequence header.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "video/engine/message_box.h"
#include "video/engine/test_hooks.h"
#include "video/engine/video_decoder.h"

namespace {

struct Options {
    bool codedSize = false;
    bool times = false;
    bool flush = true;
    uint32_t pieceBytes = 2048;
    int cpuLevel = -1;
    const char* input = nullptr;
    const char* output = nullptr;
};

struct Decoder {
    Options options;
    FILE* out = nullptr;
    bool opened = false;
    bool refused = false;
    int referencesDecoded = 0;
    long framesWritten = 0;
    long long lastTime = -1;

    void writeFrame(mpeg2::FramePlanes planes) {
        const int pitch = mpeg2::frameGeometry.codedWidth;
        int width = pitch, height = mpeg2::frameGeometry.codedHeight;
        if (!options.codedSize) {
            width = mpeg2::sequenceState.horizontalSize;
            height = mpeg2::sequenceState.verticalSize;
        }
        for (int row = 0; row < height; ++row) fwrite(planes[0] + row * pitch, 1, size_t(width), out);
        const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
        for (int plane = 1; plane < 3; ++plane)
            for (int row = 0; row < chromaHeight; ++row)
                fwrite(planes[plane] + row * (pitch / 2), 1, size_t(chromaWidth), out);
        if (options.times) fprintf(stderr, "frame %ld time %lld\n", framesWritten, lastTime);
        ++framesWritten;
    }

    // One picture (both fields of a field pair), as the filter's road does it.
    // False when no picture could be decoded with the data queued.
    bool decodeOne() {
        if (refused) return false;
        if (!opened) {
            mpeg2::SequenceInfo info;
            if (!mpeg2::openSequence(&info)) {
                // Without a message it was an under-run: wait for more data.
                if (mpeg2::messageBoxRecord.count > 0) {
                    fprintf(stderr, "mpeg2decode: %s: %s\n", mpeg2::messageBoxRecord.lastCaption.c_str(),
                            mpeg2::messageBoxRecord.lastText.c_str());
                    refused = true;
                }
                return false;
            }
            opened = true;
        }
        long long time;
        if (mpeg2::findPts(&time)) lastTime = time;
        if (!mpeg2::decodeNextPictureHeaders()) return false;
        const int type = mpeg2::pictureCodingType();
        // B pictures need two references; before that there is nothing to show.
        if (type == 3 && referencesDecoded < 2) return true;
        mpeg2::FramePlanes display;
        mpeg2::decodePicture(&display);
        while (!mpeg2::isFrameComplete()) {
            if (!mpeg2::decodeNextPictureHeaders()) return false;
            mpeg2::decodePicture(&display);
        }
        if (type != 3) ++referencesDecoded;
        // The first reference has no older one to show.
        if (type == 3 || referencesDecoded >= 2) writeFrame(display);
        return true;
    }
};

bool parseOptions(int argc, char** argv, Options& o) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        std::string a = argv[i];
        if (a == "--coded-size") {
            o.codedSize = true;
        } else if (a == "--times") {
            o.times = true;
        } else if (a == "--no-flush") {
            o.flush = false;
        } else if (a == "--piece-bytes" && i + 1 < argc) {
            o.pieceBytes = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--cpu-level" && i + 1 < argc) {
            o.cpuLevel = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    if (argc - i != 2 || o.pieceBytes == 0) return false;
    o.input = argv[i];
    o.output = argv[i + 1];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Decoder d;
    if (!parseOptions(argc, argv, d.options)) {
        fprintf(stderr,
                "usage: mpeg2decode [--coded-size] [--piece-bytes N] [--cpu-level L] [--times] [--no-flush] "
                "input.m2v output.yuv\n");
        return 1;
    }
    FILE* in = fopen(d.options.input, "rb");
    if (!in) {
        fprintf(stderr, "mpeg2decode: cannot open %s\n", d.options.input);
        return 1;
    }
    std::vector<uint8_t> stream;
    uint8_t buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;) stream.insert(stream.end(), buffer, buffer + n);
    fclose(in);
    d.out = fopen(d.options.output, "wb");
    if (!d.out) {
        fprintf(stderr, "mpeg2decode: cannot write %s\n", d.options.output);
        return 1;
    }

    mpeg2::recordMessageBoxesForTesting(true);  // report refusals here, not in a box
    mpeg2::initDecoder();
    if (d.options.cpuLevel >= 0) mpeg2::forceCpuLevelForTesting(d.options.cpuLevel);

    // One piece per "sample", 40 ms apart.
    const uint32_t piece = d.options.pieceBytes > 65536 ? 65536 : d.options.pieceBytes;
    long long time = 0;
    for (size_t offset = 0; offset < stream.size() && !d.refused; offset += piece, time += 400000) {
        const uint32_t length = uint32_t(std::min<size_t>(piece, stream.size() - offset));
        const uint32_t position = mpeg2::appendBitstream(stream.data() + offset, length);
        mpeg2::pushPts(position, &time);
        while (mpeg2::hasDecodableData())
            if (!d.decodeOne()) break;
    }
    mpeg2::signalEndOfStream();
    while (!mpeg2::isDrained())
        if (!d.decodeOne()) break;
    mpeg2::FramePlanes last;
    if (d.options.flush && d.opened && d.referencesDecoded > 0 && mpeg2::flushLastReference(&last)) d.writeFrame(last);

    fclose(d.out);
    mpeg2::closeDecoder();
    fprintf(stderr, "mpeg2decode: %ld frames\n", d.framesWritten);
    return d.opened ? 0 : 2;
}
