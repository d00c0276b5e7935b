// Corpus access and the three kinds of damage the damaged-stream tests apply:
// truncation, bit flips and splices, all from a fixed seed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace damage {

using Bytes = std::vector<uint8_t>;

// A corpus file; fails the test when the corpus lacks it. Callers skip first
// when QUINTARO_MEDIA is unset (see REQUIRE_MEDIA).
inline Bytes corpusFile(const std::string& name) {
    const std::string path = std::string(std::getenv("QUINTARO_MEDIA")) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing corpus file " << path;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

#define REQUIRE_MEDIA() \
    if (!std::getenv("QUINTARO_MEDIA")) GTEST_SKIP() << "QUINTARO_MEDIA not set"

// Deterministic on every platform (unlike the standard distributions).
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    size_t below(size_t n) { return size_t(next() % n); }
    size_t between(size_t lo, size_t hi) { return lo + below(hi - lo + 1); }

private:
    uint64_t state_;
};

inline Bytes truncated(const Bytes& s, size_t length) { return Bytes(s.begin(), s.begin() + long(length)); }

inline Bytes flipped(Bytes s, const std::vector<size_t>& bitPositions) {
    for (size_t bit : bitPositions) s[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
    return s;
}

inline Bytes spliced(const Bytes& a, size_t aLength, const Bytes& b, size_t bFrom) {
    Bytes s(a.begin(), a.begin() + long(aLength));
    s.insert(s.end(), b.begin() + long(bFrom), b.end());
    return s;
}

}  // namespace damage
