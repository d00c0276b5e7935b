// Helpers of the block-layer tests: a bit writer, a coefficient-code encoder
// derived from the decoder's own lookup tables, and loading bits into the
// ring the kernels read.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "video/engine/bitstream_ring.h"
#include "video/engine/coefficient_tables.h"

namespace mpeg2::testing {

class BitWriter {
public:
    void put(uint32_t value, int length) {
        for (int b = length - 1; b >= 0; --b) bits_.push_back(((value >> b) & 1) != 0);
    }
    // "0110 1" style; spaces ignored.
    void put(const std::string& text) {
        for (char c : text)
            if (c == '0' || c == '1') bits_.push_back(c == '1');
    }
    size_t size() const { return bits_.size(); }
    std::vector<uint8_t> bytes(size_t padding = 16) const {
        std::vector<uint8_t> out((bits_.size() + 7) / 8 + padding, 0);
        for (size_t i = 0; i < bits_.size(); ++i)
            if (bits_[i]) out[i / 8] |= uint8_t(0x80 >> (i % 8));
        return out;
    }

private:
    std::vector<bool> bits_;
};

// Puts bytes at the ring start with `bitsAvailable` bits queued (default: all
// written bits) and the read position `offset` bits in.
inline void loadRing(const std::vector<uint8_t>& bytes, uint32_t bitsAvailable, uint32_t offset = 0) {
    std::memset(bitstreamRing.ring, 0, 4096);
    std::memcpy(bitstreamRing.ring, bytes.data(), bytes.size());
    bitstreamRing.readPosition = offset;
    bitstreamRing.bitsAvailable = bitsAvailable;
}

enum class CodeTable { B14First, B14Next, B15Next };

// Variable-length codes of (run, level) pairs, recovered from the lookup
// tables; pairs without a code are sent as escapes.
class CoefficientEncoder {
public:
    CoefficientEncoder() {
        addShort(CodeTable::B14First, dctB14First.data());
        addShort(CodeTable::B14Next, dctB14Next.data());
        addShort(CodeTable::B15Next, dctB15Next.data());
        for (CodeTable t : {CodeTable::B14First, CodeTable::B14Next, CodeTable::B15Next}) {
            addLong(t, (t == CodeTable::B15Next ? dctB15Long10 : dctB14Long10).data(), 8, 10, 8);
            addLong(t, dctLong12.data(), 16, 12, 16);
            addLong(t, dctLong13.data(), 16, 13, 16);
            addLong(t, dctLong14.data(), 16, 14, 16);
            addLong(t, dctLong15.data(), 16, 15, 16);
            addLong(t, dctLong16.data(), 16, 16, 16);
        }
    }
    // Level may be negative; |level| beyond the tables or 0 goes as an escape.
    void coefficient(BitWriter& w, CodeTable t, int run, int level) const {
        auto it = codes_.find({int(t), run * 100 + (level < 0 ? -level : level)});
        if (level != 0 && it != codes_.end()) {
            w.put(it->second.first, it->second.second);
            w.put(level < 0 ? 1 : 0, 1);
        } else {
            escape(w, run, level);
        }
    }
    static void escape(BitWriter& w, int run, int level) {
        w.put("000001");
        w.put(uint32_t(run), 6);
        w.put(uint32_t(level) & 4095, 12);
    }
    void endOfBlock(BitWriter& w, CodeTable t) const {
        if (t == CodeTable::B15Next)
            w.put("0110");
        else
            w.put("10");
    }
    bool hasCode(CodeTable t, int run, int level) const { return codes_.count({int(t), run * 100 + level}) != 0; }
    // Every (run, level) that has a code in `t`.
    std::vector<std::pair<int, int>> pairs(CodeTable t) const {
        std::vector<std::pair<int, int>> out;
        for (const auto& [key, code] : codes_)
            if (key.first == int(t)) out.emplace_back(key.second / 100, key.second % 100);
        return out;
    }

private:
    void record(CodeTable t, const CoefficientCode& c, uint32_t value) {
        if (c.run >= kRunEndOfBlock) return;
        codes_.emplace(std::make_pair(int(t), c.run * 100 + c.level), std::make_pair(value, int(c.length)));
    }
    void addShort(CodeTable t, const CoefficientCode* table) {
        for (uint32_t s = 4; s < 256; ++s) record(t, table[s], s >> (8 - table[s].length));
    }
    void addLong(CodeTable t, const CoefficientCode* table, int count, int width, uint32_t base) {
        for (int s = 0; s < count; ++s) record(t, table[s], (uint32_t(s) + base) >> (width - table[s].length));
    }
    std::map<std::pair<int, int>, std::pair<uint32_t, int>> codes_;
};

}  // namespace mpeg2::testing
