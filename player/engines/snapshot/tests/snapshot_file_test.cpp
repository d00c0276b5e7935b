// The snapshot file is written whole or not at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/engines/snapshot/snapshot_image.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// TEMP is tried first, then TMPDIR, then /tmp. Off Windows the process id goes into the name so
// that parallel runs do not share files, giving for example
// /tmp/snapshot_file_test.1234.order.bmp.
std::string tempPath(const char* name) {
    const char* dir = std::getenv("TEMP");
    if (!dir) dir = std::getenv("TMPDIR");
    std::string base = dir ? dir : "/tmp";
#ifndef _WIN32
    base += "/snapshot_file_test." + std::to_string(getpid());
#else
    base += "\\snapshot_file_test";
#endif
    return base + "." + name;
}

// A path counts as present only when it opens for reading, and the handle is closed at once.
bool exists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(SnapshotFile, PiecesAreWrittenInOrderOverAnOldFile) {
    // The 5000-byte old file is longer than the 1003 bytes written, so matching contents prove the
    // file was truncated. The empty middle piece with null data must be skipped, not written.
    const std::string path = tempPath("order.bmp");
    {
        std::ofstream old(path, std::ios::binary);
        old << std::string(5000, 'x');
    }
    const std::vector<uint8_t> a{1, 2, 3}, b(1000, 7);
    const snapshot::FilePiece pieces[] = {{a.data(), a.size()}, {nullptr, 0}, {b.data(), b.size()}};
    ASSERT_TRUE(snapshot::writeWholeFile(path.c_str(), pieces, 3));
    std::vector<uint8_t> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(readAll(path), expected);
    std::remove(path.c_str());
}

TEST(SnapshotFile, AFolderThatIsMissingFailsAndCreatesNothing) {
    // The folder part of this path is never created, so opening fails before any file can exist.
    const std::string path = tempPath("missing-folder") + (
#ifdef _WIN32
                                                              "\\shot.bmp"
#else
                                                              "/shot.bmp"
#endif
                                                          );
    const uint8_t byte = 1;
    const snapshot::FilePiece piece{&byte, 1};
    EXPECT_FALSE(snapshot::writeWholeFile(path.c_str(), &piece, 1));
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(snapshot::writeWholeFile(nullptr, &piece, 1));
}

#ifndef _WIN32
// A full disk, simulated by the file size limit: writes past it fail as they
// would on a full volume, and the partial file must go.
TEST(SnapshotFile, AWriteThatRunsOutOfRoomLeavesNoPartialFile) {
    const std::string path = tempPath("full.bmp");
    // 54 + 200000 bytes run far past the 65536-byte limit set below, so a write, the flush or the
    // close must fail.
    const std::vector<uint8_t> header(54, 1), pixels(200000, 2);
    const snapshot::FilePiece pieces[] = {{header.data(), header.size()}, {pixels.data(), pixels.size()}};
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, an oversized write returns an error instead of ending the process.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 65536;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = snapshot::writeWholeFile(path.c_str(), pieces, 2);
    // The limit and the handler are restored before the checks, so later tests can write freely.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(exists(path));
    std::remove(path.c_str());
}
#endif

}  // namespace
