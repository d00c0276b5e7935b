// Helpers shared by the engine spine's tests: a bit writer for hand-made
// streams, a clean engine per test, and corpus file lookup.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "video/engine/bitstream_ring.h"
#include "video/engine/engine_state.h"
#include "video/engine/test_hooks.h"

namespace spine_test {

// MSB-first bit writer.
class BitWriter {
public:
    BitWriter& bits(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1);
        return *this;
    }
    // A string of '0'/'1', spaces ignored.
    BitWriter& code(const char* text) {
        for (; *text; ++text)
            if (*text != ' ') bit(*text == '1');
        return *this;
    }
    BitWriter& align() {
        while (bitCount_ % 8) bit(0);
        return *this;
    }
    BitWriter& startCode(uint32_t code) {
        align();
        return bits(code, 32);
    }
    BitWriter& bytes(std::initializer_list<uint8_t> list) {
        for (uint8_t b : list) bits(b, 8);
        return *this;
    }
    size_t bitCount() const { return bitCount_; }
    // Byte-aligned copy with zero padding.
    std::vector<uint8_t> data() const { return bytes_; }

private:
    void bit(bool b) {
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= uint8_t(0x80 >> (bitCount_ % 8));
        ++bitCount_;
    }
    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
};

inline uint32_t append(const std::vector<uint8_t>& data) {
    return mpeg2::appendBitstream(data.data(), uint32_t(data.size()));
}
inline uint32_t append(std::initializer_list<uint8_t> data) { return append(std::vector<uint8_t>(data)); }

// Every test starts from the state of a freshly loaded engine.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { mpeg2::resetEngineForTesting(); }
    void TearDown() override { mpeg2::resetEngineForTesting(); }
};

// Path of a corpus file. Without QUINTARO_MEDIA the test is skipped; with it
// a missing file fails the test.
inline std::string mediaPath(const std::string& name) {
    const char* dir = std::getenv("QUINTARO_MEDIA");
    if (!dir || !*dir) return {};
    return std::string(dir) + "/" + name;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

#define SPINE_LOAD_MEDIA(var, name)                                   \
    std::vector<uint8_t> var;                                         \
    do {                                                              \
        std::string path_ = spine_test::mediaPath(name);              \
        if (path_.empty()) GTEST_SKIP() << "QUINTARO_MEDIA not set";  \
        var = spine_test::readFile(path_);                            \
        ASSERT_FALSE(var.empty()) << "missing corpus file " << path_; \
    } while (0)

}  // namespace spine_test
