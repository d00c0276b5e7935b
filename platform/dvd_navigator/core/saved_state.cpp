/*
 * Turns a SavedState into a fixed-size little-endian byte record and back. Writer appends values
 * to a vector. Reader walks a buffer and, instead of failing on each read, clears a flag.
 * encodeState and decodeState must visit the fields in exactly the same order: magic and version,
 * disc id, title, chapter, title time, snapshot place and position, registers, packed counter
 * modes, then the resume point.
 */
#include "platform/dvd_navigator/core/saved_state.h"

namespace dvdnav {
namespace {

constexpr uint32_t kMagic = 0x53445651;  // "QVDS"
constexpr uint32_t kVersion = 1;

// Each width is built from two halves of the next smaller one, low half first, so u32(0x11223344)
// appends 44 33 22 11.
struct Writer {
    std::vector<uint8_t>& out;
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void u64(uint64_t v) {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    // titleSet, pgn and cell are narrowed to one byte and pgcn to two, so higher bits are not
    // kept.
    void place(const Place& p) {
        u8(uint8_t(p.domain));
        u8(uint8_t(p.titleSet));
        u16(uint16_t(p.pgcn));
        u8(uint8_t(p.pgn));
        u8(uint8_t(p.cell));
    }
};

// A read past size clears ok and returns 0, so decoding runs to the end and is judged once by ok.
struct Reader {
    const uint8_t* p;
    size_t size, at = 0;
    bool ok = true;
    uint8_t u8() {
        if (at >= size) {
            ok = false;
            return 0;
        }
        return p[at++];
    }
    uint16_t u16() {
        // The low byte is read in its own statement so that it is consumed before the high byte.
        uint16_t lo = u8();
        return uint16_t(lo | u8() << 8);
    }
    uint32_t u32() {
        uint32_t lo = u16();
        return lo | uint32_t(u16()) << 16;
    }
    uint64_t u64() {
        uint64_t lo = u32();
        return lo | uint64_t(u32()) << 32;
    }
    Place place() {
        Place pl;
        uint8_t d = u8();
        // A domain byte outside the Domain range of 1 to 5 marks the record bad, but reading goes
        // on.
        if (d < 1 || d > 5) ok = false;
        pl.domain = Domain(d);
        pl.titleSet = u8();
        pl.pgcn = u16();
        pl.pgn = u8();
        pl.cell = u8();
        return pl;
    }
};

}  // namespace

std::vector<uint8_t> encodeState(const SavedState& s) {
    std::vector<uint8_t> out;
    Writer w{out};
    w.u32(kMagic);
    w.u32(kVersion);
    w.u64(s.discId);
    w.u32(uint32_t(s.title));
    w.u32(uint32_t(s.chapter));
    w.u64(s.titleTicks);
    const auto& n = s.snapshot;
    w.place(n.place);
    w.u32(n.sector);
    w.u64(n.cellTicks);
    for (uint16_t g : n.registers.gprm) w.u16(g);
    for (uint16_t r : n.registers.sprm) w.u16(r);
    uint16_t counters = 0;
    // Bit i holds counterMode[i], one bit per general register.
    for (int i = 0; i < 16; ++i) counters |= uint16_t(n.registers.counterMode[i] << i);
    w.u16(counters);
    w.u8(n.hasResume);
    w.place(n.resumePlace);
    w.u32(n.resumeSector);
    for (uint16_t r : n.resumeSprm) w.u16(r);
    // Short content is padded with zeros up to kSavedStateBytes.
    out.resize(kSavedStateBytes, 0);
    return out;
}

bool decodeState(const uint8_t* data, size_t size, SavedState& s) {
    if (size < kSavedStateBytes) return false;
    // Only the first kSavedStateBytes are read, even when size is larger.
    Reader r{data, kSavedStateBytes};
    if (r.u32() != kMagic || r.u32() != kVersion) return false;
    // Decoding goes into a local, so s is left unchanged on any failure.
    SavedState out;
    out.discId = r.u64();
    out.title = int32_t(r.u32());
    out.chapter = int32_t(r.u32());
    out.titleTicks = r.u64();
    auto& n = out.snapshot;
    n.place = r.place();
    n.sector = r.u32();
    n.cellTicks = r.u64();
    for (uint16_t& g : n.registers.gprm) g = r.u16();
    for (uint16_t& x : n.registers.sprm) x = r.u16();
    uint16_t counters = r.u16();
    for (int i = 0; i < 16; ++i) {
        n.registers.counterMode[i] = counters >> i & 1;
        // counterSetValue is not stored; it is rebuilt from the saved value of the same general
        // register.
        n.registers.counterSetValue[i] = n.registers.gprm[i];
    }
    n.hasResume = r.u8() != 0;
    n.resumePlace = r.place();
    n.resumeSector = r.u32();
    for (uint16_t& x : n.resumeSprm) x = r.u16();
    // This one check covers both a short buffer and a bad domain byte in either place.
    if (!r.ok) return false;
    s = out;
    return true;
}

}  // namespace dvdnav
