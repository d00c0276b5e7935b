#include "snapshot_writer.h"

#include <array>
#include <new>
#include <vector>

#include "player/engines/snapshot/snapshot_image.h"
#include "video/filter/video_decoder_control.h"

namespace {

bool writeDecoderFrameBmp(const char* path, IVideoDecoderControl* decoder) {
    BYTE* planes[3] = {nullptr, nullptr, nullptr};
    LONG width = 0, height = 0;
    if (FAILED(decoder->getCurrentFrame(planes, &width, &height, nullptr, nullptr))) return false;
    // A decoder without a picture yet, or of a size the converter cannot
    // take, gives no file at all.
    const size_t imageBytes = snapshot::rgb24ImageBytes(width, height);
    if (imageBytes == 0 || !planes[0] || !planes[1] || !planes[2]) return false;
    std::vector<uint8_t> image;
    try {
        image.resize(imageBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The interface hands out its copy with rows the picture width apart.
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    const snapshot::SourceFrame frame{
        planes[0], planes[1], planes[2], width, height, w, w / 2, size_t{w} * h, size_t{w / 2} * (h / 2)};
    if (!snapshot::convertToBottomUpRgb24(frame, image.data(), image.size())) return false;
    const auto headers = snapshot::decoderFrameBmpHeaders(width, height);
    const snapshot::FilePiece pieces[] = {{headers.data(), headers.size()}, {image.data(), image.size()}};
    return snapshot::writeWholeFile(path, pieces, 2);
}

// Room for the largest packed image of the renderer's picture: a header with
// masks and a full colour table, four bytes a pixel.
size_t largestPackedImage(IBasicVideo* renderer) {
    long width = 0, height = 0;
    if (FAILED(renderer->GetVideoSize(&width, &height)) || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return 0;
    return 40 + 12 + 1024 + size_t(4) * size_t(width) * size_t(height);
}

bool writeCurrentImageBmp(const char* path, IBasicVideo* renderer) {
    long size = 0;
    // Some renderers (Wine's among them) refuse the size query without a
    // buffer; they are offered room for the largest image of their picture,
    // and the image's own header tells how much of it was filled.
    const bool sized = SUCCEEDED(renderer->GetCurrentImage(&size, nullptr)) && size > 0;
    const size_t room = sized ? static_cast<size_t>(size) : largestPackedImage(renderer);
    if (room == 0 || room > 0x7FFFFFF0u) return false;
    std::vector<uint8_t> packed;
    try {
        packed.resize(room + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    long filled = static_cast<long>(room);
    if (FAILED(renderer->GetCurrentImage(&filled, reinterpret_cast<long*>(packed.data())))) return false;
    size_t length = room;
    if (!sized && !snapshot::packedImageLength(packed.data(), room, &length)) return false;
    std::array<uint8_t, snapshot::kFileHeaderBytes> header{};
    if (!snapshot::currentImageFileHeader(packed.data(), length, &header)) return false;
    const snapshot::FilePiece pieces[] = {{header.data(), header.size()}, {packed.data(), length}};
    return snapshot::writeWholeFile(path, pieces, 2);
}

}  // namespace

bool SnapshotWriterImpl::saveSnapshot(IBasicVideo* renderer, const char* path, IVideoDecoderControl* decoder) {
    if (!renderer || !path) return false;
    return decoder ? writeDecoderFrameBmp(path, decoder) : writeCurrentImageBmp(path, renderer);
}
