// Bit-stream information of every acmod, with and without its optional parts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ac3_frame_writer.h"
#include "audio/ac3/ac3_bit_reader.h"
#include "audio/ac3/ac3_bsi.h"

namespace ac3 {
namespace {

// A bsi with every optional field present and distinct values.
Ac3Bsi fullBsi(int acmod) {
    // Sets every optional field whatever acmod carries; the parse tests check which of them the
    // frame keeps.
    Ac3Bsi b{};
    b.bsid = 8;
    b.bsmod = 5;
    b.acmod = static_cast<uint16_t>(acmod);
    b.cmixlev = 2;
    b.surmixlev = 1;
    b.dsurmod = 3;
    b.lfeon = 1;
    b.dialnorm = 27;
    b.compre = 1;
    b.compr = 0xA5;
    b.langcode = 1;
    b.langcod = 0x3C;
    b.audprodie = 1;
    b.mixlevel = 19;
    b.roomtyp = 2;
    b.dialnorm2 = 11;
    b.compr2e = 1;
    b.compr2 = 0x5A;
    b.langcod2e = 1;
    b.langcod2 = 0xC3;
    b.audprodi2e = 1;
    b.mixlevel2 = 7;
    b.roomtyp2 = 1;
    b.copyrightb = 1;
    b.origbs = 1;
    b.timecod1e = 1;
    b.timecod1 = 0x2ABC;
    b.timecod2e = 1;
    b.timecod2 = 0x1357;
    b.addbsie = 1;
    // addbsil 63 stands for 64 bytes, all 64 of which are compared after parsing.
    b.addbsil = 63;
    for (int i = 0; i < 64; ++i) b.addbsi[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

// Writes a frame with this bsi, one plain block and five reuse blocks, then appends 8 zero bytes.
std::vector<uint8_t> frameBytes(const Ac3Bsi& bsi) {
    test::FrameDescription d;
    d.bsi = bsi;
    d.blocks[0] = test::plainBlock(5, 12, 0);
    for (int b = 1; b < 6; ++b) d.blocks[b] = test::reuseBlock();
    std::vector<uint8_t> f = test::writeFrame(d);
    f.resize(f.size() + 8, 0);
    return f;
}

Ac3Bsi parsedFrom(const std::vector<uint8_t>& f, Ac3Bsi start = {}) {
    // Starts 5 bytes in, past the sync information, at the first bsi bit; fields the frame omits
    // keep what start held.
    setBitReader(f.data() + 5, f.data() + f.size());
    parseBsi(&start);
    return start;
}

TEST(Ac3Bsi, EveryAcmodWithAllOptionalFields) {
    // Full-bandwidth channel counts for acmod 0 ... 7.
    static const uint16_t kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
    for (int acmod = 0; acmod < 8; ++acmod) {
        SCOPED_TRACE(acmod);
        const Ac3Bsi sent = fullBsi(acmod);
        const Ac3Bsi got = parsedFrom(frameBytes(sent));
        EXPECT_EQ(got.nfchans, kChannels[acmod]);
        EXPECT_EQ(got.acmod, acmod);
        EXPECT_EQ(got.bsid, 8);
        EXPECT_EQ(got.bsmod, 5);
        // cmixlev is read only with three front channels: an odd acmod other than 1.
        EXPECT_EQ(got.cmixlev, (acmod & 1) && acmod != 1 ? 2 : 0);
        // surmixlev is read only when acmod has a surround channel (bit 2 set).
        EXPECT_EQ(got.surmixlev, acmod & 4 ? 1 : 0);
        EXPECT_EQ(got.dsurmod, acmod == 2 ? 3 : 0);
        EXPECT_EQ(got.lfeon, 1);
        EXPECT_EQ(got.dialnorm, 27);
        EXPECT_EQ(got.compr, 0xA5);
        EXPECT_EQ(got.langcod, 0x3C);
        EXPECT_EQ(got.mixlevel, 19);
        EXPECT_EQ(got.roomtyp, 2);
        // The second set of fields comes only with acmod 0 (1+1).
        EXPECT_EQ(got.dialnorm2, acmod == 0 ? 11 : 0);
        EXPECT_EQ(got.compr2, acmod == 0 ? 0x5A : 0);
        EXPECT_EQ(got.langcod2, acmod == 0 ? 0xC3 : 0);
        EXPECT_EQ(got.mixlevel2, acmod == 0 ? 7 : 0);
        EXPECT_EQ(got.roomtyp2, acmod == 0 ? 1 : 0);
        EXPECT_EQ(got.copyrightb, 1);
        EXPECT_EQ(got.origbs, 1);
        EXPECT_EQ(got.timecod1, 0x2ABC);
        EXPECT_EQ(got.timecod2, 0x1357);
        EXPECT_EQ(got.addbsil, 63);
        EXPECT_EQ(std::memcmp(got.addbsi, sent.addbsi, 64), 0);
    }
}

TEST(Ac3Bsi, FieldsTheFrameDoesNotCarryKeepTheirEarlierValues) {
    Ac3Bsi earlier = fullBsi(7);
    Ac3Bsi bare{};
    bare.bsid = 6;
    bare.acmod = 2;
    // Parses a bare 2/0 frame over a bsi already filled from a 3/2 one.
    const Ac3Bsi got = parsedFrom(frameBytes(bare), earlier);
    EXPECT_EQ(got.acmod, 2);
    EXPECT_EQ(got.nfchans, 2);
    EXPECT_EQ(got.bsid, 6);
    EXPECT_EQ(got.dsurmod, 0);  // carried, and zero in this frame
    EXPECT_EQ(got.compre, 0);
    EXPECT_EQ(got.cmixlev, 2);  // not carried in 2/0: kept
    EXPECT_EQ(got.surmixlev, 1);
    EXPECT_EQ(got.compr, 0xA5);
    EXPECT_EQ(got.timecod1, 0x2ABC);
    EXPECT_EQ(got.dialnorm2, 11);
    EXPECT_EQ(got.addbsi[63], earlier.addbsi[63]);
}

}  // namespace
}  // namespace ac3
