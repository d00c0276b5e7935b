// The palette and highlight records sent to the video decoder, from the
// corpus's title chain and menu buttons.
#include <cstring>

#include "disc_fixture.h"
#include "platform/dvd_navigator/core/subpicture_properties.h"

using namespace dvdnav;
using namespace dvdnav::testing;

// paletteProperty writes 16 four-byte entries: a zero byte, then Y, Cb and Cr, taken from bytes 1,
// 3 and 2 of each of the chain's 16 palette colours.
TEST(SubpictureProperties, PaletteComesInYuvOrder) {
    Disc disc;
    ASSERT_EQ(disc.open(basicFolder()), DiscError::None);
    const Pgc& pgc = disc.titleSets[0].pgcs[0].pgc;
    uint8_t out[64];
    paletteProperty(pgc, out);
    // lsdvd's first colour of title 1 is 94 1f 47: Y 0x94, Cr 0x1f, Cb 0x47.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0x94);
    EXPECT_EQ(out[2], 0x47) << "U is Cb";
    EXPECT_EQ(out[3], 0x1f) << "V is Cr";
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i * 4 + 1], pgc.palette[i][1]);
        EXPECT_EQ(out[i * 4 + 2], pgc.palette[i][3]);
        EXPECT_EQ(out[i * 4 + 3], pgc.palette[i][2]);
    }
}

// Reads the menu's first navigation pack straight from the manager's menu VOBs, as loadButtons
// does in the machine test. It then checks the 24-byte record of each button for both the select
// and the action colours.
TEST(SubpictureProperties, HighlightOfEachButton) {
    Disc disc;
    ASSERT_EQ(disc.open(basicFolder()), DiscError::None);
    const Pgc& menu = disc.vmg.menus[0].pgcs[0].pgc;
    VobSet vobs;
    ASSERT_TRUE(vobs.open(disc.folder, 0, true));
    uint8_t pack[kPackBytes];
    ASSERT_TRUE(vobs.read(menu.cells[0].firstSector, pack));
    NavPack nav;
    ASSERT_TRUE(parseNavPack(pack, nav));
    const Highlight& h = nav.highlight;
    uint8_t out[24];
    struct Case {
        int button;
        uint16_t x0, y0, x1, y1;
    } cases[] = {{1, 100, 100, 300, 180}, {2, 100, 300, 300, 380}};
    for (const auto& c : cases) {
        for (bool action : {false, true}) {
            ASSERT_TRUE(highlightProperty(h, c.button, action, out));
            // Fields are little-endian. Bytes 12 to 19 hold x0, y0, x1 and y1, two bytes each,
            // checked within 2 of the drawn rectangle.
            EXPECT_EQ(out[0] | out[1] << 8, 1) << "HLISS";
            // spumux may widen the rectangle to even columns; the button's box
            // holds the drawn one.
            EXPECT_NEAR(out[12] | out[13] << 8, c.x0, 2);
            EXPECT_NEAR(out[14] | out[15] << 8, c.y0, 2);
            EXPECT_NEAR(out[16] | out[17] << 8, c.x1, 2);
            EXPECT_NEAR(out[18] | out[19] << 8, c.y1, 2);
            // colourGroup counts from 1, so group 1 is colours[0]. Bytes 20 to 23 copy that
            // group's select entry when action is false and its action entry when it is true.
            int group = h.buttons[c.button - 1].colourGroup - 1;
            ASSERT_GE(group, 0);
            EXPECT_EQ(0, std::memcmp(out + 20, h.colours[group][action], 4));
        }
    }
    // The colour words go as the disc has them, for select and for action.
    Highlight coloured = h;
    const uint8_t words[2][4] = {{0x21, 0x43, 0xF0, 0x0F}, {0x65, 0x87, 0xFF, 0xFF}};
    std::memcpy(coloured.colours[coloured.buttons[0].colourGroup - 1], words, 8);
    highlightProperty(coloured, 1, false, out);
    EXPECT_EQ(0, std::memcmp(out + 20, words[0], 4));
    highlightProperty(coloured, 1, true, out);
    EXPECT_EQ(0, std::memcmp(out + 20, words[1], 4));
    // Button 3 does not exist on a two-button menu. The refused call still clears the record: byte
    // 0, which was 1 after the previous call, reads 0.
    EXPECT_FALSE(highlightProperty(h, 3, false, out));
    EXPECT_EQ(out[0], 0);
    // A default Highlight has no buttons, so even button 1 is refused.
    Highlight none;
    EXPECT_FALSE(highlightProperty(none, 1, false, out));
}

#include "platform/dvd_navigator/core/languages.h"

// A language code is two ASCII letters packed high byte first, and upper case maps the same as
// lower. languageFromLcid goes the other way and gives en for any English locale; an unknown code
// or LCID gives 0.
TEST(Languages, CodesAndLocales) {
    struct Case {
        const char* code;
        uint32_t lcid;
    } cases[] = {{"en", 0x0409}, {"de", 0x0407}, {"fr", 0x040C}, {"ja", 0x0411}, {"EN", 0x0409}};
    for (const auto& c : cases) {
        uint16_t code = uint16_t(c.code[0] << 8 | c.code[1]);
        EXPECT_EQ(lcidFromLanguage(code), c.lcid) << c.code;
    }
    EXPECT_EQ(languageFromLcid(0x0407), uint16_t('d' << 8 | 'e'));
    EXPECT_EQ(languageFromLcid(0x0809), uint16_t('e' << 8 | 'n')) << "any English";
    EXPECT_EQ(lcidFromLanguage(uint16_t('x' << 8 | 'x')), 0u);
    EXPECT_EQ(languageFromLcid(0x0001FFFF), 0);
}
