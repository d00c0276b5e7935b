// The command set, one table of hand-encoded commands per kind.
#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/dvd_navigator/core/nav_commands.h"

using namespace dvdnav;

namespace {

// Copies bytes in order from index 0, and any byte not given keeps Command's default. Every table
// here lists all eight bytes.
Command cmd(std::initializer_list<uint8_t> bytes) {
    Command c;
    int i = 0;
    for (uint8_t b : bytes) c.bytes[i++] = b;
    return c;
}

// g1 and g2 are the starting values of GPRM 1 and 2; wantG1 and wantG2 are their values after one
// command.
struct SetCase {
    const char* name;
    uint16_t g1, g2;
    Command command;
    uint16_t wantG1, wantG2;
};

}  // namespace

TEST(NavCommands, SetOperations) {
    // Saturating arithmetic clamps to 16 bits: 0xFFF0 + 0x20 and 0x1000 * 0x20 both give 0xFFFF.
    // Subtraction stops at 0 (2 - 8 gives 0), and division or modulo by 0 gives 0xFFFF. 100 / 7
    // gives 14, and 100 % 7 gives 2.
    const SetCase cases[] = {
        {"mov immediate", 0, 0, cmd({0x71, 0, 0, 1, 0x12, 0x34, 0, 0}), 0x1234, 0},
        {"mov register", 0, 7, cmd({0x61, 0, 0, 1, 0, 2, 0, 0}), 7, 7},
        {"swap", 3, 9, cmd({0x62, 0, 0, 1, 0, 2, 0, 0}), 9, 3},
        {"add", 5, 0, cmd({0x73, 0, 0, 1, 0, 0x10, 0, 0}), 0x15, 0},
        {"add saturates", 0xFFF0, 0, cmd({0x73, 0, 0, 1, 0, 0x20, 0, 0}), 0xFFFF, 0},
        {"sub", 0x20, 0, cmd({0x74, 0, 0, 1, 0, 0x08, 0, 0}), 0x18, 0},
        {"sub stops at 0", 2, 0, cmd({0x74, 0, 0, 1, 0, 0x08, 0, 0}), 0, 0},
        {"mul saturates", 0x1000, 0, cmd({0x75, 0, 0, 1, 0, 0x20, 0, 0}), 0xFFFF, 0},
        {"div", 100, 0, cmd({0x76, 0, 0, 1, 0, 7, 0, 0}), 14, 0},
        {"div by 0", 100, 0, cmd({0x76, 0, 0, 1, 0, 0, 0, 0}), 0xFFFF, 0},
        {"mod", 100, 0, cmd({0x77, 0, 0, 1, 0, 7, 0, 0}), 2, 0},
        {"mod by 0", 100, 0, cmd({0x77, 0, 0, 1, 0, 0, 0, 0}), 0xFFFF, 0},
        {"and", 0xF0F0, 0, cmd({0x79, 0, 0, 1, 0xFF, 0x00, 0, 0}), 0xF000, 0},
        {"or", 0x000F, 0, cmd({0x7A, 0, 0, 1, 0x0F, 0x00, 0, 0}), 0x0F0F, 0},
        {"xor", 0x00FF, 0, cmd({0x7B, 0, 0, 1, 0x0F, 0x0F, 0, 0}), 0x0FF0, 0},
        // Set when g1 == 5 (compare register byte 2 low nibble with bytes 6-7).
        {"conditional set taken", 5, 0, cmd({0x71, 0xA0, 0x01, 0x02, 0x00, 0x09, 0x00, 0x05}), 5, 9},
        {"conditional set not taken", 4, 0, cmd({0x71, 0xA0, 0x01, 0x02, 0x00, 0x09, 0x00, 0x05}), 4, 0},
        // Set, then compare (type 4): g1 = 3, link only if g1 > 2.
        {"set then compare", 0, 0, cmd({0x91, 0xD1, 0, 3, 0, 2, 0, 0}), 3, 0},
    };
    // Fresh registers per case, so values cannot carry from one case to the next. No set operation
    // may report a link.
    for (const SetCase& c : cases) {
        Registers r;
        r.reset();
        r.writeGprm(1, c.g1);
        r.writeGprm(2, c.g2);
        Evaluation e = evaluateOne(c.command, r);
        EXPECT_FALSE(e.linked) << c.name;
        EXPECT_EQ(r.readGprm(1), c.wantG1) << c.name;
        EXPECT_EQ(r.readGprm(2), c.wantG2) << c.name;
    }
}

// 200 draws with bound 6. Each must land from 1 to 6 inclusive, so 0 is never produced.
TEST(NavCommands, RandomStaysInRange) {
    Registers r;
    r.reset();
    for (int i = 0; i < 200; ++i) {
        evaluateOne(cmd({0x78, 0, 0, 1, 0, 6, 0, 0}), r);
        EXPECT_GE(r.readGprm(1), 1);
        EXPECT_LE(r.readGprm(1), 6);
    }
}

TEST(NavCommands, SystemRegisters) {
    Registers r;
    r.reset();
    r.sprm[kSprmTitle] = 3;
    // g3 = SPRM 4 (title)
    evaluateOne(cmd({0x61, 0, 0, 3, 0, 0x84, 0, 0}), r);
    EXPECT_EQ(r.readGprm(3), 3);
    // SetSTN: audio 1, subpicture 0x41 (stream 1 shown), angle unchanged
    evaluateOne(cmd({0x51, 0, 0, 0x81, 0xC1, 0, 0, 0}), r);
    EXPECT_EQ(r.sprm[kSprmAudio], 1);
    EXPECT_EQ(r.sprm[kSprmSubpicture], 0x41);
    EXPECT_EQ(r.sprm[kSprmAngle], 1);
    // Highlighted button 2.
    evaluateOne(cmd({0x56, 0, 0, 0, 0x08, 0x00, 0, 0}), r);
    EXPECT_EQ(r.sprm[kSprmButton], 0x0800);
    // Navigation timer 10 s for chain 4.
    evaluateOne(cmd({0x52, 0, 0, 0x0A, 0, 4, 0, 0}), r);
    EXPECT_EQ(r.sprm[kSprmNavTimer], 10);
    EXPECT_EQ(r.sprm[kSprmNavTimerPgc], 4);
    // Counter mode: g5 counts seconds from 100.
    evaluateOne(cmd({0x53, 0, 0, 100, 0, 0x85, 0, 0}), r);
    EXPECT_EQ(r.readGprm(5), 100);
    // The counter register is read back as its start value plus the seconds elapsed on
    // clockSeconds, so 100 + 7 reads as 107 with no further command.
    r.clockSeconds += 7;
    EXPECT_EQ(r.readGprm(5), 107);
}

// Fields that a link kind does not use must come back as 0, and every command here must link.
TEST(NavCommands, LinksAndJumps) {
    struct Case {
        const char* name;
        Command command;
        LinkKind kind;
        uint16_t number, button, titleSet, vtsTitle, resumeCell;
    } cases[] = {
        {"LinkPGCN 5", cmd({0x20, 0x04, 0, 0, 0, 0, 0, 5}), LinkKind::LinkPgcn, 5, 0, 0, 0, 0},
        {"LinkPTTN 3 button 2", cmd({0x20, 0x05, 0, 0, 0, 0, 0x08, 3}), LinkKind::LinkChapter, 3, 2, 0, 0, 0},
        {"LinkPGN 2", cmd({0x20, 0x06, 0, 0, 0, 0, 0, 2}), LinkKind::LinkProgram, 2, 0, 0, 0, 0},
        {"LinkCN 4", cmd({0x20, 0x07, 0, 0, 0, 0, 0, 4}), LinkKind::LinkCell, 4, 0, 0, 0, 0},
        {"LinkNextPG", cmd({0x20, 0x01, 0, 0, 0, 0, 0, 6}), LinkKind::NextProgram, 0, 0, 0, 0, 0},
        {"LinkTailPGC", cmd({0x20, 0x01, 0, 0, 0, 0, 0, 13}), LinkKind::TailPgc, 0, 0, 0, 0, 0},
        {"RSM", cmd({0x20, 0x01, 0, 0, 0, 0, 0, 16}), LinkKind::Resume, 0, 0, 0, 0, 0},
        {"Exit", cmd({0x30, 0x01, 0, 0, 0, 0, 0, 0}), LinkKind::Exit, 0, 0, 0, 0, 0},
        {"JumpTT 2", cmd({0x30, 0x02, 0, 0, 0, 2, 0, 0}), LinkKind::JumpTitle, 2, 0, 0, 0, 0},
        {"JumpVTS_TT 1", cmd({0x30, 0x03, 0, 0, 0, 1, 0, 0}), LinkKind::JumpVtsTitle, 1, 0, 0, 0, 0},
        {"JumpVTS_PTT 1:3", cmd({0x30, 0x05, 0, 3, 0, 1, 0, 0}), LinkKind::JumpVtsChapter, 3, 0, 0, 1, 0},
        {"JumpSS FP", cmd({0x30, 0x06, 0, 0, 0, 0x00, 0, 0}), LinkKind::JumpFirstPlay, 0, 0, 0, 0, 0},
        {"JumpSS VMGM title menu", cmd({0x30, 0x06, 0, 0, 0, 0x42, 0, 0}), LinkKind::JumpManagerMenu, 2, 0, 0, 0, 0},
        {"JumpSS VTSM 1/1 root", cmd({0x30, 0x06, 0, 1, 1, 0x83, 0, 0}), LinkKind::JumpTitleSetMenu, 3, 0, 1, 1, 0},
        {"JumpSS VMGM PGC 3", cmd({0x30, 0x06, 0, 3, 0, 0xC0, 0, 0}), LinkKind::JumpManagerPgc, 3, 0, 0, 0, 0},
        {"CallSS VTSM root, resume cell 1", cmd({0x30, 0x08, 0, 0, 1, 0x83, 0, 0}), LinkKind::CallTitleSetMenu, 3, 0, 0,
         0, 1},
        {"CallSS VMGM title menu", cmd({0x30, 0x08, 0, 0, 0, 0x42, 0, 0}), LinkKind::CallManagerMenu, 2, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Registers r;
        r.reset();
        Evaluation e = evaluateOne(c.command, r);
        ASSERT_TRUE(e.linked) << c.name;
        EXPECT_EQ(e.link.kind, c.kind) << c.name;
        EXPECT_EQ(e.link.number, c.number) << c.name;
        EXPECT_EQ(e.link.button, c.button) << c.name;
        EXPECT_EQ(e.link.titleSet, c.titleSet) << c.name;
        EXPECT_EQ(e.link.vtsTitle, c.vtsTitle) << c.name;
        EXPECT_EQ(e.link.resumeCell, c.resumeCell) << c.name;
    }
}

// The operator goes in the high nibble of byte 1, over the 0x02 of JumpTT. Bytes 6 and 7 name
// registers 1 and 2. For BC, 4 & 5 is nonzero so the jump is taken, while 2 & 5 is zero so it is
// not.
TEST(NavCommands, ComparisonsGuardLinks) {
    // if (g1 OP 5) JumpTT 2, the compare of two registers g1 and g2 (= 5).
    struct Case {
        uint8_t op;
        uint16_t g1;
        bool taken;
    } cases[] = {
        {1, 4, true}, {1, 2, false},  // BC: g1 & 5
        {2, 5, true}, {2, 4, false},  // EQ
        {3, 4, true}, {3, 5, false},  // NE
        {4, 5, true}, {4, 4, false},  // GE
        {5, 6, true}, {5, 5, false},  // GT
        {6, 5, true}, {6, 6, false},  // LE
        {7, 4, true}, {7, 5, false},  // LT
    };
    for (const auto& c : cases) {
        Registers r;
        r.reset();
        r.writeGprm(1, c.g1);
        r.writeGprm(2, 5);
        Evaluation e = evaluateOne(cmd({0x30, uint8_t(c.op << 4 | 0x02), 0, 0, 0, 2, 0x01, 0x02}), r);
        EXPECT_EQ(e.linked, c.taken) << "op " << int(c.op) << " g1 " << c.g1;
    }
}

TEST(NavCommands, GotoBreakAndLoopBound) {
    Registers r;
    r.reset();
    // 1: g1 = 0; 2: g1 += 1; 3: if g1 < 5 goto 2; 4: break; 5: JumpTT 1 (not reached)
    std::vector<Command> list = {
        cmd({0x71, 0, 0, 1, 0, 0, 0, 0}),    cmd({0x73, 0, 0, 1, 0, 1, 0, 0}),    cmd({0x00, 0xF1, 0, 1, 0, 5, 0, 2}),
        cmd({0x00, 0x02, 0, 0, 0, 0, 0, 0}), cmd({0x30, 0x02, 0, 0, 0, 1, 0, 0}),
    };
    // g1 counts 1 to 5, with the goto looping back while it is below 5. The break then ends the
    // list before the jump, and five passes stay under the loop bound.
    Evaluation e = evaluate(list, r);
    EXPECT_FALSE(e.linked);
    EXPECT_FALSE(e.loopCut);
    EXPECT_EQ(r.readGprm(1), 5);
    // Without the break the jump is taken.
    list.erase(list.begin() + 3);
    e = evaluate(list, r);
    ASSERT_TRUE(e.linked);
    EXPECT_EQ(e.link.kind, LinkKind::JumpTitle);
    // A goto to itself ends at the bound.
    std::vector<Command> loop = {cmd({0x00, 0x01, 0, 0, 0, 0, 0, 1})};
    // The goto targets its own command, so evaluate cuts the loop at its bound, sets loopCut and
    // reports no link.
    e = evaluate(loop, r);
    EXPECT_FALSE(e.linked);
    EXPECT_TRUE(e.loopCut);
    // A goto past the end ends the list.
    std::vector<Command> past = {cmd({0x00, 0x01, 0, 0, 0, 0, 0, 200})};
    // The target is beyond the one command, so the list simply ends, with no cut and, as the list
    // holds no link, no jump.
    e = evaluate(past, r);
    EXPECT_FALSE(e.loopCut);
}
