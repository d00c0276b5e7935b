// Fuzz target: the subpicture decoder as the "Subpicture In" pin drives it -
// packs of any content and order, property calls between them, output layout
// changes and frames drawn. The first bytes seed the schedule; the rest is a
// list of records: one operation byte, a two-byte length, that many bytes.
// Frames live in buffers of exactly their size, so any write outside is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SUBPICTURE_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUBPICTURE_FUZZ_ASAN 1
#endif
#endif
#ifdef SUBPICTURE_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "fuzz/fuzz_schedule.h"
#include "video/filter/converters/converter_state.h"
#include "video/filter/subpicture/subpicture_decoder.h"

namespace {

enum Operation : uint8_t {
    kPack = 0,
    kPalette,
    kHighlight,
    kComposite,
    kLayout,
    kDraw,
    kTypeAccepted,
    kClear,
    kOperationCount
};

struct Layout {
    int32_t format = vfilter::kOutputRgb32;
    int32_t width = 720;
    int32_t height = 576;
    int32_t strideAdjust = 0;
    bool flip = false;
    bool known = true;  // an output type has been taken

    uint32_t bytesPerPixel() const {
        return known && format >= 0 && format < 5 ? vfilter::kFormatBytesPerPixel[format] : 0;
    }
    int32_t rowPitchInBytes() const { return width * int32_t(bytesPerPixel()) + strideAdjust; }
    vfilter::SpuPictureLayout picture() const {
        const uint32_t bpp = bytesPerPixel();
        const int32_t pitch = rowPitchInBytes();
        return {bpp && pitch > 0 ? uint32_t(pitch) / bpp : 0, height};
    }
};

// The largest frame a layout can ask for: 999 x 699 RGB32 plus the stride adjust.
constexpr size_t kArenaBytes = (999 * 4 + 127 * 4) * 699;

#ifdef SUBPICTURE_FUZZ_ASAN
void poison(const void* p, size_t n) { __asan_poison_memory_region(p, n); }
void unpoison(const void* p, size_t n) { __asan_unpoison_memory_region(p, n); }
#else
void poison(const void*, size_t) {}
void unpoison(const void*, size_t) {}
#endif

uint32_t readLe(const uint8_t* p, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

void draw(vfilter::SubpictureDecoder& d, const Layout& l, fuzzing::Schedule& s, int64_t start) {
    const int32_t pitch = l.rowPitchInBytes();
    size_t size = pitch > 0 && l.height > 0 ? size_t(pitch) * size_t(l.height) : 0;
    // Sometimes a buffer shorter than the picture.
    if (size && s.oneIn(16)) size = s.range(0, uint32_t(size));
    // One buffer for every frame, the frame at its end and the bytes before
    // it poisoned: a write outside the frame is caught either way, without a
    // fresh large allocation per frame.
    static std::vector<uint8_t> arena(kArenaBytes);
    uint8_t* frame = arena.data() + arena.size() - size;
    poison(arena.data(), arena.size() - size);
    unpoison(frame, size);
    // Every blender level in turn (plain, MMX, SSE2), chosen without reading
    // the schedule so the seeds keep their meaning.
    const int32_t levels[3] = {-1, 0, 3};
    const int32_t level = levels[uint32_t(l.width + l.height) % 3];
    // What is due by the frame's time first, as the pin does.
    d.advance(start, l.picture());
    d.composite(
        vfilter::SpuFrameTarget{frame, size, l.format, pitch, l.bytesPerPixel(), l.flip, l.width, l.height, level},
        start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto decoder = std::make_unique<vfilter::SubpictureDecoder>();
    vfilter::SubpictureDecoder& d = *decoder;
    d.reset();
    fuzzing::Schedule schedule(data, size);
    if (size < fuzzing::kScheduleBytes) return 0;
    data += fuzzing::kScheduleBytes;
    size -= fuzzing::kScheduleBytes;
    Layout layout;
    int64_t frameStart = 10'000'000;
    d.typeAccepted();
    while (size >= 3) {
        const uint8_t op = data[0] % kOperationCount;
        size_t length = readLe(data + 1, 2);
        data += 3, size -= 3;
        if (length > size) length = size;
        // Each record in its own allocation, so reads past it are caught.
        std::vector<uint8_t> record(data, data + length);
        const uint8_t* r = record.data();
        data += length, size -= length;
        switch (op) {
            case kPack: {
                // Timed or not, up to 1.2 s after the last of the frames, by the
                // record's own length so the seeds keep their meaning.
                const int64_t time = frameStart + int64_t(length % 7) * 2'000'000;
                if (d.receivePack(r, length, layout.picture(), length & 1 ? &time : nullptr) || schedule.oneIn(8)) {
                    frameStart += 400'000;
                    draw(d, layout, schedule, frameStart);
                }
                break;
            }
            case kPalette: d.setPalette(r, length); break;
            case kHighlight: d.setHighlight(r, length); break;
            case kComposite:
                if (length >= 4) d.setComposite(readLe(r, 4));
                break;
            case kLayout:
                if (length >= 8) {
                    layout.format = int8_t(r[0]) % 7;  // 5 and 6: formats no blender has
                    layout.width = int32_t(readLe(r + 1, 2) % 1000);
                    layout.height = int32_t(readLe(r + 3, 2) % 700);
                    layout.strideAdjust = int8_t(r[5]) * 4;
                    layout.flip = r[6] & 1;
                    layout.known = !(r[6] & 2);
                }
                break;
            case kDraw:
                frameStart = length >= 8 ? int64_t(uint64_t(readLe(r, 4)) | uint64_t(readLe(r + 4, 4)) << 32)
                                         : frameStart + 400'000;
                draw(d, layout, schedule, frameStart);
                break;
            case kTypeAccepted: d.typeAccepted(); break;
            case kClear: d.clearHighlightAndDisplay(); break;
        }
    }
    return 0;
}
