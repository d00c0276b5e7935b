/*
 * Captures the screen pixels under a window's client area into a packed, top-down BGR buffer, and
 * saves such a capture as an uncompressed 24-bit BMP under the test directory's screenshots
 * folder. saveScreenShot calls captureClient, then pads each row back out for the file.
 */
#include "screen_shot.h"

#include <fstream>

#include "player_process.h"

namespace playertest {

ScreenImage captureClient(HWND window) {
    ScreenImage image;
    RECT client{};
    if (!GetClientRect(window, &client)) return image;
    POINT origin{0, 0};
    // Screen coordinates are needed because the copy reads the whole-screen DC, so whatever lies
    // over the window is captured too.
    ClientToScreen(window, &origin);
    int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0) return image;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    bool ok = BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
    // Makes sure the blit has reached the DIB bits before they are read.
    GdiFlush();
    if (ok && bits) {
        image.width = w;
        image.height = h;
        image.bgr.resize(size_t(w) * size_t(h) * 3);
        // DIB rows are padded to 4 bytes, for example width 5 gives 15 bytes, stored as 16; the
        // loop drops the padding.
        size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
        for (int y = 0; y < h; ++y)
            std::copy_n(static_cast<const uint8_t*>(bits) + size_t(y) * stride, size_t(w) * 3,
                        image.bgr.begin() + ptrdiff_t(size_t(y) * size_t(w) * 3));
    }
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

ScreenImage saveScreenShot(HWND window, const char* name) {
    ScreenImage image = captureClient(window);
    if (image.bgr.empty()) return image;
    std::string folder = testDir() + "\\screenshots";
    // The result is ignored, so a folder that already exists is fine.
    CreateDirectoryA(folder.c_str(), nullptr);
    size_t stride = (size_t(image.width) * 3 + 3) & ~size_t(3);
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = image.width;
    // Negative height marks rows stored top-down, the same order as bgr.
    header.biHeight = -image.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = DWORD(file.bfOffBits + stride * size_t(image.height));
    std::ofstream out(folder + "\\" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    std::vector<char> row(stride, 0);
    for (int y = 0; y < image.height; ++y) {
        std::copy_n(image.at(0, y), size_t(image.width) * 3, row.begin());
        out.write(row.data(), std::streamsize(stride));
    }
    return image;
}

}  // namespace playertest
