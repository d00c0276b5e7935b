/*
 * Reads MPEG-2 program stream packs from a title set's VOB files and decodes them. classifyPack
 * finds the first PES packet and its stream, and parseNavPack pulls the PCI and DSI fields of a
 * navigation pack. The BCD helpers convert disc times to 90 kHz ticks and back. VobSet opens the
 * numbered parts of one set as a single run of sectors and serves reads through a buffer holding
 * up to kAhead packs of one part.
 */
#include "platform/dvd_navigator/core/pack_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/dvd_navigator/core/disc.h"

namespace dvdnav {
namespace {

// Big-endian readers, the byte order of every multi-byte field in a pack.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Offset of the first PES packet after the pack header, or 0.
size_t pesStart(const uint8_t* pack) {
    // A pack starts with 00 00 01 BA, and top bits 01 in byte 4 mark the MPEG-2 header. Its fixed
    // 14 bytes are followed by stuffing sized by the low three bits of byte 13, so stuffing 3 puts
    // the PES packet at offset 18. The result is never below 14, so 0 can signal failure.
    if (pack[0] != 0 || pack[1] != 0 || pack[2] != 1 || pack[3] != 0xBA) return 0;
    if ((pack[4] & 0xC0) != 0x40) return 0;  // MPEG-2 packs only
    return 14 + (pack[13] & 7);
}

}  // namespace

// Returns a default PackInfo for anything it cannot place; only a recognised stream id sets kind.
PackInfo classifyPack(const uint8_t* pack) {
    PackInfo info;
    size_t p = pesStart(pack);
    if (!p) return info;
    // A system header (00 00 01 BB) is skipped by its 6 bytes of code and length plus the length
    // it gives. The 7-byte check that follows keeps the next start code and id inside the pack.
    if (pack[p] == 0 && pack[p + 1] == 0 && pack[p + 2] == 1 && pack[p + 3] == 0xBB) {
        // A system header opens a navigation pack.
        p += 6 + be16(pack + p + 4);
        if (p + 7 > kPackBytes) return info;
    }
    if (pack[p] != 0 || pack[p + 1] != 0 || pack[p + 2] != 1) return info;
    info.pesOffset = p;
    uint8_t id = pack[p + 3];
    if (id == 0xBF) {
        info.kind = PackKind::Navigation;
        return info;
    }
    // Packets other than navigation need the MPEG-2 PES header (top bits 10 in the seventh byte)
    // and its header length byte, and the payload must start inside the pack.
    if (p + 9 > kPackBytes || (pack[p + 6] & 0xC0) != 0x80) return info;
    size_t headerLength = pack[p + 8];
    size_t payload = p + 9 + headerLength;
    if (payload >= kPackBytes) return info;
    // When the PTS flag is set and at least five header bytes are present, the 33-bit PTS is
    // rebuilt from fields of 3, 15 and 15 bits, dropping each field's marker bit.
    if ((pack[p + 7] & 0x80) && headerLength >= 5) {
        const uint8_t* t = pack + p + 9;
        info.hasPts = true;
        info.pts = uint64_t(t[0] >> 1 & 7) << 30 | uint64_t(t[1]) << 22 | uint64_t(t[2] >> 1) << 15 |
                   uint64_t(t[3]) << 7 | uint64_t(t[4] >> 1);
    }
    if (id == 0xE0) {
        info.kind = PackKind::Video;
    } else if (id >= 0xC0 && id <= 0xC7) {
        info.kind = PackKind::Audio;
        info.substream = id;
    } else if (id == 0xBD) {
        uint8_t sub = pack[payload];
        info.substream = sub;
        if (sub >= 0x20 && sub <= 0x3F)
            info.kind = PackKind::Subpicture;
        else if ((sub >= 0x80 && sub <= 0x8F) || (sub >= 0xA0 && sub <= 0xA7))
            info.kind = PackKind::Audio;
    }
    return info;
}

bool parseNavPack(const uint8_t* pack, NavPack& out) {
    // Pack header, system header, then the PCI packet at 0x26 and the DSI
    // packet at 0x400, each with its substream byte.
    if (!pesStart(pack)) return false;
    const uint8_t* pci = pack + 0x26;
    const uint8_t* dsi = pack + 0x400;
    // Both must be private stream 2 packets (00 00 01 BF) whose first data byte is 0 for PCI and 1
    // for DSI. Skipping the 6-byte PES header and that byte makes the offsets below relative to
    // each packet's data.
    if (be32(pci) != 0x000001BF || pci[6] != 0x00) return false;
    if (be32(dsi) != 0x000001BF || dsi[6] != 0x01) return false;
    pci += 7;
    dsi += 7;
    out = NavPack{};
    out.lbn = be32(pci);
    out.prohibitedOps = be32(pci + 8);
    out.startPtm = be32(pci + 12);
    out.endPtm = be32(pci + 16);
    // Highlight information starts 96 bytes into the PCI data.
    const uint8_t* h = pci + 96;
    Highlight& hl = out.highlight;
    hl.status = be16(h) & 3;
    hl.startPtm = be32(h + 2);
    hl.endPtm = be32(h + 6);
    hl.selectEndPtm = be32(h + 10);
    hl.buttonOffset = h[16];
    // The count is capped at 36, the size of buttons; the loop below decodes all 36 entries
    // whatever the count.
    hl.buttonCount = h[17] > 36 ? 36 : h[17];
    hl.numericCount = h[18];
    hl.forcedSelect = h[20];
    hl.forcedActivate = h[21];
    std::memcpy(hl.colours, h + 22, 24);
    // Each 18-byte entry holds: the colour group in the top two bits, 10-bit x and y bounds with
    // the auto-action flag between them, four 6-bit neighbour button numbers, then the 8-byte
    // command.
    for (int i = 0; i < 36; ++i) {
        const uint8_t* b = h + 46 + i * 18;
        ButtonInfo& bi = hl.buttons[i];
        bi.colourGroup = b[0] >> 6;
        bi.x0 = uint16_t((b[0] & 0x3F) << 4 | b[1] >> 4);
        bi.x1 = uint16_t((b[1] & 3) << 8 | b[2]);
        bi.autoAction = (b[3] >> 6) == 1;
        bi.y0 = uint16_t((b[3] & 0x3F) << 4 | b[4] >> 4);
        bi.y1 = uint16_t((b[4] & 3) << 8 | b[5]);
        bi.up = b[6] & 0x3F;
        bi.down = b[7] & 0x3F;
        bi.left = b[8] & 0x3F;
        bi.right = b[9] & 0x3F;
        std::memcpy(bi.command.bytes, b + 10, 8);
    }
    out.vobuEnd = be32(dsi + 8);
    out.firstRefEnd = be32(dsi + 12);
    out.cellElapsed = be32(dsi + 28);
    // The next-VOBU field sits 80 bytes into a table that starts 234 bytes into the DSI data.
    out.nextVobu = be32(dsi + 234 + 80);
    return true;
}

// Each byte holds two BCD digits. The top two bits of the frame byte give the rate (3 means 30,
// anything else 25), and only its low six bits are digits. For example, 0x00013045 is 1 min 30 s
// plus 5 frames at 25: 8100000 + 18000 = 8118000 ticks.
uint64_t bcdToTicks(uint32_t bcd) {
    auto digit2 = [](uint32_t byte) { return (byte >> 4 & 0xF) * 10 + (byte & 0xF); };
    uint32_t hours = digit2(bcd >> 24 & 0xFF), minutes = digit2(bcd >> 16 & 0xFF), seconds = digit2(bcd >> 8 & 0xFF);
    uint32_t frames = digit2(bcd & 0x3F);
    uint32_t rate = (bcd >> 6 & 3) == 3 ? 30 : 25;
    return (uint64_t(hours) * 3600 + minutes * 60 + seconds) * 90000 + uint64_t(frames) * 90000 / rate;
}

// The inverse, truncating to whole frames and taking hours modulo 100. The frame byte gets the
// rate bits 0x40 for PAL and 0xC0 otherwise, matching the decoding above; 8118000 ticks with pal
// gives 0x00013045 again.
uint32_t ticksToBcd(uint64_t ticks, bool pal) {
    uint64_t seconds = ticks / 90000;
    uint32_t rate = pal ? 25 : 30;
    uint32_t frames = uint32_t((ticks % 90000) * rate / 90000);
    auto bcd = [](uint32_t v) { return uint32_t((v / 10 % 10) << 4 | v % 10); };
    uint32_t hours = uint32_t(seconds / 3600 % 100);
    return bcd(hours) << 24 | bcd(uint32_t(seconds / 60 % 60)) << 16 | bcd(uint32_t(seconds % 60)) << 8 |
           (pal ? 0x40u : 0xC0u) | bcd(frames);
}

VobSet::~VobSet() { close(); }

// Closes every open part and empties the buffer, so open can reuse the object and the destructor
// can call this again.
void VobSet::close() {
    for (int i = 0; i < parts_; ++i)
        if (files_[i]) std::fclose(files_[i]);
    parts_ = 0;
    total_ = 0;
    aheadCount_ = 0;
}

// The manager (set 0) and menus use part 0 only; titles use parts 1-9 and stop at the first part
// that does not open. Each part's size counts whole packs, ignoring a trailing partial pack, and
// open succeeds if at least one part opened.
bool VobSet::open(const std::string& folder, int titleSet, bool menu) {
    close();
    int first = titleSet == 0 || menu ? 0 : 1;
    int last = titleSet == 0 || menu ? 0 : 9;
    for (int part = first; part <= last; ++part) {
        FILE* f = std::fopen(vobPath(folder, titleSet, part).c_str(), "rb");
        if (!f) break;
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        files_[parts_] = f;
        sizes_[parts_] = size > 0 ? uint64_t(size) / kPackBytes : 0;
        total_ += sizes_[parts_];
        ++parts_;
    }
    return parts_ > 0;
}

// Sectors number the parts end to end; with parts of 1000 and 500 packs, sector 1200 is pack 200
// of the second part. A buffer hit copies from it. Otherwise the buffer is dropped and refilled
// from the requested sector within that part only. A short read keeps what arrived, while zero
// packs, a failed seek or a sector past the end returns false.
bool VobSet::read(uint32_t sector, uint8_t* pack) {
    if (sector >= aheadFirst_ && sector - aheadFirst_ < aheadCount_) {
        std::memcpy(pack, ahead_.data() + (sector - aheadFirst_) * kPackBytes, kPackBytes);
        return true;
    }
    aheadCount_ = 0;
    uint64_t s = sector;
    for (int i = 0; i < parts_; ++i) {
        if (s < sizes_[i]) {
            // Within this part only: the next part is another file.
            const uint32_t count = uint32_t(std::min<uint64_t>(kAhead, sizes_[i] - s));
            ahead_.resize(size_t(kAhead) * kPackBytes);
            if (std::fseek(files_[i], long(s * kPackBytes), SEEK_SET) != 0) return false;
            const size_t got = std::fread(ahead_.data(), kPackBytes, count, files_[i]);
            if (got == 0) return false;
            aheadFirst_ = sector;
            aheadCount_ = uint32_t(got);
            std::memcpy(pack, ahead_.data(), kPackBytes);
            return true;
        }
        s -= sizes_[i];
    }
    return false;
}

}  // namespace dvdnav
