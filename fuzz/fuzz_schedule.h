// The random schedule a fuzz input carries in its first bytes: a small
// deterministic generator seeded from them drives chunk sizes, times, resets
// and window lengths, so one input always replays the same calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzing {

// Bytes at the front of every input that seed the schedule; the rest is the
// stream.
constexpr size_t kScheduleBytes = 8;

class Schedule {
public:
    Schedule(const uint8_t* data, size_t size) {
        uint64_t seed = 0;
        for (size_t i = 0; i < kScheduleBytes && i < size; ++i) seed |= uint64_t(data[i]) << (8 * i);
        flags_ = size > 0 ? data[0] : 0;
        state_ = seed ^ 0x9E3779B97F4A7C15ull;
    }

    // The first byte doubles as a set of switches (CPU level and the like).
    uint8_t flags() const { return flags_; }

    uint64_t next() {  // splitmix64
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in lo ... hi (inclusive).
    uint32_t range(uint32_t lo, uint32_t hi) { return lo + uint32_t(next() % (uint64_t(hi) - lo + 1)); }
    // True once in n draws on average.
    bool oneIn(uint32_t n) { return next() % n == 0; }

    // A length in 1 ... limit, mostly small, sometimes up to the limit, so
    // both byte-by-byte feeding and whole blocks are exercised.
    uint32_t length(uint32_t limit) {
        switch (next() % 8) {
            case 0: return range(1, 16 < limit ? 16 : limit);
            case 1:
            case 2:
            case 3: return range(1, 512 < limit ? 512 : limit);
            case 4:
            case 5: return range(1, 8192 < limit ? 8192 : limit);
            case 6: return range(1, limit);
            default: return limit;
        }
    }

private:
    uint64_t state_;
    uint8_t flags_;
};

}  // namespace fuzzing
