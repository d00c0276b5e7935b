// video_decode_bench STREAM.m2v... [--passes N] [--cpu-level L]
// Decoding speed of the whole engine: each stream is read into memory once,
// then decoded N times from memory the way the filter drives the engine (appended in
// pieces, one picture at a time, the last reference flushed), with no output.
// Prints frames per second of the fastest pass, for the detected CPU level or
// the forced one.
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
// start-up state (clearing the 4 MB ring) is left out of the time: the filter
// does it once, not per stream.
long decodeOnce(const std::vector<uint8_t>& stream, int level, double* seconds) {
  mpeg2::resetEngineForTesting();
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
  constexpr size_t kPiece = 65536;
  for (size_t at = 0; at < stream.size(); at += kPiece) {
    mpeg2::appendBitstream(stream.data() + at, uint32_t(std::min(kPiece, stream.size() - at)));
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
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--passes") && i + 1 < argc) {
      passes = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--cpu-level") && i + 1 < argc) {
      level = std::atoi(argv[++i]);
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: video_decode_bench STREAM.m2v... [--passes N] [--cpu-level L]\n");
    return 1;
  }
  mpeg2::recordMessageBoxesForTesting(true);
  for (const char* file : files) {
    const auto stream = readFile(file);
    if (stream.empty()) {
      std::fprintf(stderr, "video_decode_bench: cannot read %s\n", file);
      return 1;
    }
    double best = 1e30;
    long frames = 0;
    for (int pass = 0; pass < passes; ++pass) {
      double seconds = 0;
      frames = decodeOnce(stream, level, &seconds);
      best = std::min(best, seconds);
    }
    std::printf("%s: %dx%d, %ld frames, cpuLevel %d, best of %d passes %.3f s, %.1f frames/s\n", file,
                mpeg2::sequenceState.horizontalSize, mpeg2::sequenceState.verticalSize, frames,
                mpeg2::cpuLevel(), passes, best, frames / best);
  }
  mpeg2::resetEngineForTesting();
  return 0;
}
