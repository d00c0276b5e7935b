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
    // Writes the low count bits of value, most significant first; bits above count are dropped,
    // and count 0 writes nothing.
    BitWriter& bits(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1);
        return *this;
    }
    // A string of '0'/'1', spaces ignored.
    BitWriter& code(const char* text) {
        // Any character other than '1' or a space writes a 0 bit.
        for (; *text; ++text)
            if (*text != ' ') bit(*text == '1');
        return *this;
    }
    // Pads with 0 bits up to the next byte boundary; does nothing when already aligned.
    BitWriter& align() {
        while (bitCount_ % 8) bit(0);
        return *this;
    }
    // Start codes must begin on a byte boundary, so it aligns first; the 32-bit value carries the
    // 00 00 01 prefix in its top 24 bits.
    BitWriter& startCode(uint32_t code) {
        align();
        return bits(code, 32);
    }
    BitWriter& bytes(std::initializer_list<uint8_t> list) {
        for (uint8_t b : list) bits(b, 8);
        return *this;
    }
    // Includes alignment padding, and need not be a multiple of 8.
    size_t bitCount() const { return bitCount_; }
    // Byte-aligned copy with zero padding.
    std::vector<uint8_t> data() const { return bytes_; }

private:
    // Appends a zero byte whenever the count reaches a byte boundary, so stream bit k lands in
    // byte k/8 under mask 0x80 >> (k % 8) and unwritten low bits of the last byte stay 0.
    void bit(bool b) {
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= uint8_t(0x80 >> (bitCount_ % 8));
        ++bitCount_;
    }
    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
};

// Header writers for hand-made streams (fields not given are typical values).
struct SequenceFields {
    // The header holds only 12 bits of each size and 10 of vbv; larger values need the sequence
    // extension's bits.
    uint32_t width = 352, height = 288, aspect = 1, frameRate = 3, vbv = 112;
    const uint8_t* intraMatrix = nullptr;     // zigzag order; null: default
    const uint8_t* nonIntraMatrix = nullptr;  // zigzag order; null: default
};
// Bit rate is written as all ones, then a marker, VBV size, a 0 constrained flag, and for each
// matrix a load flag followed by 64 bytes when one is given.
inline void writeSequenceHeader(BitWriter& w, const SequenceFields& f) {
    w.startCode(0x1B3).bits(f.width & 0xFFF, 12).bits(f.height & 0xFFF, 12).bits(f.aspect, 4).bits(f.frameRate, 4);
    w.bits(0x3FFFF, 18).bits(1, 1).bits(f.vbv & 0x3FF, 10).bits(0, 1);
    for (const uint8_t* m : {f.intraMatrix, f.nonIntraMatrix}) {
        w.bits(m ? 1 : 0, 1);
        if (m)
            for (int i = 0; i < 64; ++i) w.bits(m[i], 8);
    }
}
struct SequenceExtensionFields {
    // The two size extensions become bits 12-13 of width and height, and vbvExtension becomes bits
    // 10-17 of the VBV size.
    uint32_t progressive = 1, chroma = 1, widthExtension = 0, heightExtension = 0, vbvExtension = 0;
};
inline void writeSequenceExtension(BitWriter& w, const SequenceExtensionFields& f) {
    w.startCode(0x1B5).bits(1, 4).bits(0x48, 8).bits(f.progressive, 1).bits(f.chroma, 2);
    // The 12 zero bits are the bit-rate extension; the trailing fields are low delay and the
    // frame-rate extension, all 0.
    w.bits(f.widthExtension, 2).bits(f.heightExtension, 2).bits(0, 12).bits(1, 1).bits(f.vbvExtension, 8);
    w.bits(0, 1).bits(0, 2).bits(0, 5);
}
// Type 1 I, 2 P, 3 B; P adds a forward full-pel/f_code nibble and B also a backward one, and it
// ends with extra_bit_picture 0.
inline void writePictureHeader(BitWriter& w, uint32_t type) {
    w.startCode(0x100).bits(0, 10).bits(type, 3).bits(0xFFFF, 16);
    if (type == 2 || type == 3) w.bits(0x7, 4);
    if (type == 3) w.bits(0x7, 4);
    w.bits(0, 1);
}
struct PictureCodingFields {
    // First index forward/backward, second horizontal/vertical, written in that order.
    uint32_t fCode[2][2] = {{1, 1}, {1, 1}};
    uint32_t dcPrecision = 0, structure = 3, topFieldFirst = 1, framePredFrameDct = 1, concealment = 0;
    uint32_t qScaleType = 0, intraVlc = 0, alternateScan = 0, repeatFirstField = 0, composite = 0;
};
inline void writePictureCodingExtension(BitWriter& w, const PictureCodingFields& f) {
    w.startCode(0x1B5).bits(8, 4);
    w.bits(f.fCode[0][0], 4).bits(f.fCode[0][1], 4).bits(f.fCode[1][0], 4).bits(f.fCode[1][1], 4);
    w.bits(f.dcPrecision, 2).bits(f.structure, 2).bits(f.topFieldFirst, 1).bits(f.framePredFrameDct, 1);
    w.bits(f.concealment, 1).bits(f.qScaleType, 1).bits(f.intraVlc, 1).bits(f.alternateScan, 1);
    w.bits(f.repeatFirstField, 1).bits(1, 1).bits(1, 1).bits(f.composite, 1);
    // The 20 composite-display bits are only present when composite is 1.
    if (f.composite) w.bits(0xFFFFF, 20);
}

inline uint32_t append(const std::vector<uint8_t>& data) {
    return mpeg2::appendBitstream(data.data(), uint32_t(data.size()));
}
inline uint32_t append(std::initializer_list<uint8_t> data) { return append(std::vector<uint8_t>(data)); }

// Every test starts from the state of a freshly loaded engine.
class EngineTest : public ::testing::Test {
protected:
    // Resetting on both sides stops state left by one test, even a failed one, from reaching the
    // next.
    void SetUp() override { mpeg2::resetEngineForTesting(); }
    void TearDown() override { mpeg2::resetEngineForTesting(); }
};

// Path of a corpus file. Without QUINTARO_MEDIA the test is skipped; with it
// a missing file fails the test.
inline std::string mediaPath(const std::string& name) {
    const char* dir = std::getenv("QUINTARO_MEDIA");
    // An unset or empty variable gives an empty path, which SPINE_LOAD_MEDIA turns into a skip.
    if (!dir || !*dir) return {};
    return std::string(dir) + "/" + name;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    // An unopenable file gives an empty vector rather than an error, which the macro reports as
    // missing.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Only usable in a test body, since GTEST_SKIP and ASSERT_FALSE return from the enclosing
// function; var is declared outside the do-while so later statements can use it.
#define SPINE_LOAD_MEDIA(var, name)                                   \
    std::vector<uint8_t> var;                                         \
    do {                                                              \
        std::string path_ = spine_test::mediaPath(name);              \
        if (path_.empty()) GTEST_SKIP() << "QUINTARO_MEDIA not set";  \
        var = spine_test::readFile(path_);                            \
        ASSERT_FALSE(var.empty()) << "missing corpus file " << path_; \
    } while (0)

}  // namespace spine_test
