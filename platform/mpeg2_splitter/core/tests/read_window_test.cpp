/*
 * Checks ReadWindow, a buffer over a file read through a ReadAt callback. The caller refills it
 * when wantsRefill says so, reads its bytes through data and size, and drops them with consume,
 * while refill advances the file position it is handed. One test walks files of several sizes with
 * full and short reads and compares every view with the file. The other shows a zero-byte read
 * ending the walk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/mpeg2_splitter/core/read_window.h"

using splitter::ReadWindow;

namespace {

std::vector<uint8_t> fileOf(size_t size) {
    std::vector<uint8_t> file(size);
    // The i / 251 term breaks the 256-byte period of i * 7, so a window off by a multiple of 256
    // bytes still fails the comparison.
    for (size_t i = 0; i < size; ++i) file[i] = uint8_t(i * 7 + i / 251);
    return file;
}

// Walks the whole file in steps of `step`, refilling as a pin does, and checks
// that the window always shows the file's bytes at the walked position.
TEST(ReadWindowTest, ShowsTheFileAtTheWalkedPositionAcrossRefills) {
    const struct {
        const char* name;
        size_t fileSize, readBytes, refillBelow, step, shortReads;  // shortReads: most bytes a read brings, 0 all
    } cases[] = {
        {"steps dividing nothing", 100000, 4096, 1000, 333, 0},
        {"a step as large as the rest kept", 50000, 4096, 1000, 999, 0},
        {"reads shorter than asked", 60000, 4096, 1000, 100, 1500},
        {"a file smaller than one read", 3000, 4096, 1000, 64, 0},
        {"an empty file", 0, 4096, 1000, 64, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = fileOf(c.fileSize);
        size_t reads = 0;
        const splitter::ReadAt read = [&](uint64_t offset, uint8_t* buffer, size_t length) -> size_t {
            ++reads;
            if (offset >= file.size()) return 0;
            size_t n = std::min(length, file.size() - size_t(offset));
            if (c.shortReads) n = std::min(n, c.shortReads);
            std::memcpy(buffer, file.data() + offset, n);
            return n;
        };
        ReadWindow window(c.readBytes, c.refillBelow);
        uint64_t position = 0;
        size_t walked = 0;
        // The guard bounds the loop, so a window that never reaches its end fails the test instead
        // of hanging.
        for (int guard = 0; guard < 1000000; ++guard) {
            if (window.wantsRefill()) window.refill(read, position);
            // The bytes still in the window plus those consumed must equal the file position
            // reached by reads.
            ASSERT_EQ(walked + window.size(), size_t(position));
            ASSERT_TRUE(std::equal(window.data(), window.data() + window.size(), file.begin() + long(walked)));
            // The walk ends only when the window is empty and a read has found the end.
            if (window.size() == 0 && window.atEnd()) break;
            // Never more than one read and the rest kept.
            ASSERT_LE(window.size(), c.readBytes + c.refillBelow);
            const size_t n = std::min(c.step, window.size());
            window.consume(n);
            walked += n;
        }
        EXPECT_TRUE(window.atEnd());
        EXPECT_EQ(walked, file.size());
        // One read per readBytes (or per short read) and the one that finds the end.
        const size_t per = c.shortReads ? c.shortReads : c.readBytes;
        EXPECT_LE(reads, file.size() / per + 2);
    }
}

TEST(ReadWindowTest, AFailedReadEndsTheWalkAndConsumeStopsAtTheEnd) {
    size_t calls = 0;
    const splitter::ReadAt read = [&](uint64_t, uint8_t* buffer, size_t length) -> size_t {
        if (++calls > 1) return 0;
        std::memset(buffer, 0x5A, length);
        return length;
    };
    ReadWindow window(1000, 500);
    uint64_t position = 0;
    window.refill(read, position);
    EXPECT_EQ(window.size(), 1000u);
    // Consuming 700 leaves 300, under the threshold of 500, so a refill is wanted.
    window.consume(700);
    ASSERT_TRUE(window.wantsRefill());
    window.refill(read, position);
    EXPECT_TRUE(window.atEnd());
    EXPECT_FALSE(window.wantsRefill());
    EXPECT_EQ(window.size(), 300u);
    EXPECT_EQ(window.data()[299], 0x5A);
    window.consume(5000);
    EXPECT_EQ(window.size(), 0u);
    // After the end no further read is made, and the position stays at the 1000 bytes read.
    window.refill(read, position);
    EXPECT_EQ(calls, 2u);
    EXPECT_EQ(position, 1000u);
}

}  // namespace
