/*
 * Helpers shared by the snapshot tests: temporary file paths, whole-file reads and little-endian
 * reads. It also builds the packed image a renderer hands out and writes the snapshot formula out
 * pixel by pixel for decoder frames. Tests build their inputs, run the writer, read the file back
 * with readFileBytes and readLe32, and compare it with the input or with expectedSnapshotPixels.
 */
#include "snapshot_test_support.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

std::string snapshotTestPath(const char* name) {
    char dir[MAX_PATH];
    // If GetTempPathA fails, length is 0 and the path falls in the current directory.
    const DWORD length = GetTempPathA(sizeof dir, dir);
    return std::string(dir, length) + "snapshot_test." + name;
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A file that cannot be opened gives an empty vector.
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        size_t read;
        while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + read);
        std::fclose(file);
    }
    return bytes;
}

// The top byte is widened before its shift, because a byte of 128 or more shifted by 24 as an int
// would overflow.
uint32_t readLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

std::vector<uint8_t> packedRendererImage(uint32_t headerSize, uint16_t bits, uint32_t compression, int32_t width,
                                         int32_t height) {
    // Masks follow the header only for bit fields with a 40-byte header. Bytes per pixel round up,
    // so 12 bits take 2.
    const size_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
    std::vector<uint8_t> p(headerSize + masks + size_t(width) * height * ((bits + 7) / 8));
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) p[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, headerSize, 4), put(4, uint32_t(width), 4), put(8, uint32_t(height), 4), put(12, 1, 2);
    put(14, bits, 2), put(16, compression, 4);
    if (masks) put(40, 0xF800, 4), put(44, 0x07E0, 4), put(48, 0x001F, 4);
    for (size_t i = headerSize + masks; i < p.size(); ++i) p[i] = uint8_t(i * 7);
    return p;
}

std::vector<uint8_t> expectedSnapshotPixels(const std::vector<uint8_t>& y, const std::vector<uint8_t>& cb,
                                            const std::vector<uint8_t>& cr, int w, int h) {
    auto clamp = [](int x) { return uint8_t(std::clamp(x, 0, 255)); };
    // For example, 100 and 102 give 50 + 51 + 1 = 102.
    auto average = [](int a, int b) { return a / 2 + b / 2 + 1; };
    std::vector<uint8_t> out(size_t(3) * w * h);
    const int cw = w / 2;
    for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x) {
            int l, u, v;
            // The top and bottom rows use their own luma with the first or last chroma row. Each
            // other row r averages luma rows r and r + 1 and chroma rows k and k + 1, with k = (r
            // - 1) / 2. For h = 288, r = 286 reaches chroma row 143, the last.
            if (r == 0 || r == h - 1) {
                const int cr0 = r == 0 ? 0 : h / 2 - 1;
                l = y[size_t(r) * w + x], u = cb[size_t(cr0) * cw + x / 2], v = cr[size_t(cr0) * cw + x / 2];
            } else {
                const int k = (r - 1) / 2;
                l = average(y[size_t(r) * w + x], y[size_t(r + 1) * w + x]);
                u = average(cb[size_t(k) * cw + x / 2], cb[size_t(k + 1) * cw + x / 2]);
                v = average(cr[size_t(k) * cw + x / 2], cr[size_t(k + 1) * cw + x / 2]);
            }
            const int y1 = std::max(l - 16, 0);
            const int Y = (8 * y1 * 9576) >> 16, U = 8 * (u - 128), V = 8 * (v - 128);
            // Row r is stored at h - 1 - r, so the bottom picture row comes first.
            uint8_t* px = &out[(size_t(h - 1 - r) * w + x) * 3];
            px[0] = clamp(Y + ((U * 16591) >> 16));
            px[1] = clamp(Y + ((U * -3218) >> 16) + ((V * -6686) >> 16));
            px[2] = clamp(Y + ((V * 13123) >> 16));
        }
    }
    return out;
}
