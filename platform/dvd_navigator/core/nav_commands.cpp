/*
 * Interprets DVD navigation commands. Bits holds each 8-byte command as a 64-bit word, and Machine
 * decodes its fields against the Registers: it tests a condition, changes registers and builds a
 * Link. runOne picks the command group from the top three bits and reports whether the list goes
 * on, breaks or jumps to a line. evaluate walks a command list that way under a step bound, and
 * evaluateOne runs a single command. A general register in counter mode reads as its set value
 * plus the play seconds since it was set, so every write goes through writeGprm to restamp that
 * base.
 */
#include "platform/dvd_navigator/core/nav_commands.h"

#include <cstdlib>

namespace dvdnav {

// The register number is masked to 0-15, so any field value indexes in range. In counter mode the
// result is the last written value plus the seconds of clockSeconds since then, wrapping at 16
// bits; set to 100 at second 40 and read at second 45, it gives 105.
uint16_t Registers::readGprm(int r) const {
    r &= 15;
    if (!counterMode[r]) return gprm[r];
    return uint16_t(counterSetValue[r] + (clockSeconds - counterSetAt[r]));
}

// Every write also restamps the counter base, so a register switched into counter mode later
// counts from this value and this moment.
void Registers::writeGprm(int r, uint16_t value) {
    r &= 15;
    gprm[r] = value;
    counterSetValue[r] = value;
    counterSetAt[r] = clockSeconds;
}

// Assigning a default-constructed Registers first clears all general registers, counter state and
// the clock; the system registers then get their start values.
void Registers::reset() {
    *this = Registers{};
    sprm[kSprmMenuLanguage] = 'e' << 8 | 'n';
    sprm[kSprmAudio] = 15;       // none chosen yet
    sprm[kSprmSubpicture] = 62;  // none, not shown
    sprm[kSprmAngle] = 1;
    sprm[kSprmTitle] = 1;
    sprm[kSprmVtsTitle] = 1;
    sprm[kSprmTitlePgc] = 0;
    sprm[kSprmChapter] = 1;
    // The button register holds the button number times 1024, so this highlights button 1.
    sprm[kSprmButton] = 1 << 10;
    sprm[kSprmCountry] = 'U' << 8 | 'S';
    sprm[kSprmParentalLevel] = 15;    // no restriction
    sprm[kSprmVideoConfig] = 0x0800;  // 4:3 display, normal
    sprm[kSprmAudioLanguage] = 'e' << 8 | 'n';
    sprm[kSprmSubpictureLanguage] = 'e' << 8 | 'n';
    sprm[kSprmRegion] = 1;  // region 1
}

namespace {

// Stores the command big-endian, so byte 0 occupies bits 63-56. get(start, count) takes count bits
// whose highest is start: get(63, 3) is the top three bits of byte 0 and get(7, 8) is the last
// byte.
struct Bits {
    uint64_t v = 0;
    explicit Bits(const Command& c) {
        for (int i = 0; i < 8; ++i) v = v << 8 | c.bytes[i];
    }
    // count bits ending at bit 'start' counted from the top (63) down.
    uint32_t get(int start, int count) const { return uint32_t((v >> (start - count + 1)) & ((1ull << count) - 1)); }
};

// Borrows the registers and the decoded command for one runOne call. Its helpers read operands,
// evaluate the comparison fields and fill a Link, and they return whether the link is taken.
struct Machine {
    Registers& r;
    const Bits& b;

    // An operand byte with bit 7 set names a system register in its low five bits, and numbers
    // 24-31 read as 0. Otherwise its low four bits name a general register.
    uint16_t reg(uint32_t n) const {
        if (n & 0x80) {
            n &= 0x1F;
            return n < kSprmCount ? r.sprm[n] : 0;
        }
        return r.readGprm(n & 15);
    }
    // With the immediate flag, the 16 bits ending at start are a constant. Otherwise the lower
    // byte of that field (ending 8 bits lower) names a register.
    uint16_t regOrData(bool immediate, int start) const {
        return immediate ? uint16_t(b.get(start, 16)) : reg(b.get(start - 8, 8));
    }
    // A narrower form used by the stream set: either a 7-bit constant just below the flag bit at
    // start, or a general register in the low four bits of that byte.
    uint16_t regOrData2(bool immediate, int start) const {
        return immediate ? uint16_t(b.get(start - 1, 7)) : r.readGprm(b.get(start - 4, 4));
    }
    // Codes 1-7 are: any common bit, equal, not equal, >=, >, <=, <. Any other code compares
    // false.
    static bool compare(uint32_t op, uint16_t a, uint16_t c) {
        switch (op) {
            case 1: return (a & c) != 0;
            case 2: return a == c;
            case 3: return a != c;
            case 4: return a >= c;
            case 5: return a > c;
            case 6: return a <= c;
            case 7: return a < c;
        }
        return false;
    }
    // A zero comparison code means no condition, so the command is unconditional. The if variants
    // differ only in where their two operands sit: here a register in byte 3 against bytes 4-5.
    bool if1() const {
        uint32_t op = b.get(54, 3);
        return !op || compare(op, reg(b.get(39, 8)), regOrData(b.get(55, 1), 31));
    }
    // Compares the registers named in bytes 6 and 7.
    bool if2() const {
        uint32_t op = b.get(54, 3);
        return !op || compare(op, reg(b.get(15, 8)), reg(b.get(7, 8)));
    }
    // The first operand is a general register in the low four bits of byte 2; the second comes
    // from the field ending at bit 15.
    bool if3() const {
        uint32_t op = b.get(54, 3);
        return !op || compare(op, reg(b.get(43, 4)), regOrData(b.get(55, 1), 15));
    }
    // The first operand is the register in bits 51-48, the same field group 4 uses as the set
    // destination.
    bool if4() const {
        uint32_t op = b.get(54, 3);
        return !op || compare(op, reg(b.get(51, 4)), regOrData(b.get(55, 1), 31));
    }
    // Bit 60 selects two register operands from bytes 4 and 5. Otherwise a register in byte 3 is
    // compared with a register or constant ending at bit 31.
    bool if5() const {
        uint32_t op = b.get(54, 3);
        if (!op) return true;
        if (b.get(60, 1)) return compare(op, reg(b.get(31, 8)), reg(b.get(23, 8)));
        return compare(op, reg(b.get(39, 8)), regOrData(b.get(55, 1), 31));
    }

    // Arithmetic on a general register, done in 32 bits so nothing overflows before clamping. Add
    // and multiply saturate at 0xFFFF (0xFFF0 + 0x20 gives 0xFFFF), subtract floors at 0, and
    // divide or remainder by zero give 0xFFFF. Random gives 1 to data, or 0 when data is 0. Code 2
    // swaps two registers, and code 0 or codes above 11 change nothing.
    void setOp(uint32_t op, uint32_t dst, uint32_t src, uint16_t data) {
        uint32_t a = r.readGprm(dst);
        uint32_t value = a;
        switch (op) {
            case 1: value = data; break;
            case 2: {
                uint16_t other = r.readGprm(src);
                // For the swap, src receives the old destination value here, and the destination
                // gets src's old value in the shared write below.
                r.writeGprm(src, uint16_t(a));
                value = other;
                break;
            }
            case 3: value = a + data > 0xFFFF ? 0xFFFF : a + data; break;
            case 4: value = data > a ? 0 : a - data; break;
            case 5: value = a * data > 0xFFFF ? 0xFFFF : a * data; break;
            case 6: value = data ? a / data : 0xFFFF; break;
            case 7: value = data ? a % data : 0xFFFF; break;
            case 8: value = data ? 1 + uint32_t(std::rand()) % data : 0; break;
            case 9: value = a & data; break;
            case 10: value = a | data; break;
            case 11: value = a ^ data; break;
            default: return;
        }
        r.writeGprm(dst, uint16_t(value));
    }

    // Sub-instruction link (LinkSIns): op in bits 4-0, button in 15-10.
    bool subLink(bool cond, Link& out) const {
        uint32_t op = b.get(4, 5);
        // Codes 0, those above 16, and the gaps 4, 8, 14 and 15 have no LinkKind, so no link is
        // made. The code is then cast straight to LinkKind, whose sub-instruction values use the
        // same numbers.
        if (!cond || op == 0 || op > 16) return false;
        if (op == 4 || op == 8 || op == 14 || op == 15) return false;
        out = Link{};
        out.kind = LinkKind(op);
        // The button to highlight comes from bits 15-10; 0 keeps the current one.
        out.button = uint16_t(b.get(15, 6));
        return true;
    }

    // Bits 51-48 choose the form: 1 hands over to the sub-instruction link, and 4-7 link to a
    // chain, chapter, program or cell. Out is filled even when cond is false, but only a true cond
    // reports the link as taken.
    bool link(bool cond, Link& out) const {
        out = Link{};
        switch (b.get(51, 4)) {
            case 1: return subLink(cond, out);
            case 4:
                out.kind = LinkKind::LinkPgcn;
                // The chain number is 15 bits, bits 14-0.
                out.number = uint16_t(b.get(14, 15));
                break;
            case 5:
                out.kind = LinkKind::LinkChapter;
                out.number = uint16_t(b.get(9, 10));
                out.button = uint16_t(b.get(15, 6));
                break;
            case 6:
                out.kind = LinkKind::LinkProgram;
                out.number = uint16_t(b.get(6, 7));
                out.button = uint16_t(b.get(15, 6));
                break;
            case 7:
                out.kind = LinkKind::LinkCell;
                out.number = uint16_t(b.get(7, 8));
                out.button = uint16_t(b.get(15, 6));
                break;
            default: return false;
        }
        return cond;
    }

    // Uses the same selector field as link. Code 5 takes the title from bits 22-16 and the chapter
    // from bits 41-32. Calls (code 8) also record the resume cell from byte 4.
    bool jump(bool cond, Link& out) const {
        out = Link{};
        switch (b.get(51, 4)) {
            case 1: out.kind = LinkKind::Exit; break;
            case 2:
                out.kind = LinkKind::JumpTitle;
                out.number = uint16_t(b.get(22, 7));
                break;
            case 3:
                out.kind = LinkKind::JumpVtsTitle;
                out.number = uint16_t(b.get(22, 7));
                break;
            case 5:
                out.kind = LinkKind::JumpVtsChapter;
                out.vtsTitle = uint16_t(b.get(22, 7));
                out.number = uint16_t(b.get(41, 10));
                break;
            case 6:
                // Bits 23-22 pick the target: first play, a manager menu (menu number in bits
                // 19-16), a title set menu (set in byte 4, title in byte 3) or a manager chain.
                // All four values are handled.
                switch (b.get(23, 2)) {
                    case 0: out.kind = LinkKind::JumpFirstPlay; break;
                    case 1:
                        out.kind = LinkKind::JumpManagerMenu;
                        out.number = uint16_t(b.get(19, 4));
                        break;
                    case 2:
                        out.kind = LinkKind::JumpTitleSetMenu;
                        out.titleSet = uint16_t(b.get(31, 8));
                        out.vtsTitle = uint16_t(b.get(39, 8));
                        out.number = uint16_t(b.get(19, 4));
                        break;
                    case 3:
                        out.kind = LinkKind::JumpManagerPgc;
                        // The manager chain number is the 15 bits ending at bit 46.
                        out.number = uint16_t(b.get(46, 15));
                        break;
                }
                break;
            case 8:
                out.resumeCell = uint16_t(b.get(31, 8));
                switch (b.get(23, 2)) {
                    case 0: out.kind = LinkKind::CallFirstPlay; break;
                    case 1:
                        out.kind = LinkKind::CallManagerMenu;
                        out.number = uint16_t(b.get(19, 4));
                        break;
                    case 2:
                        out.kind = LinkKind::CallTitleSetMenu;
                        out.number = uint16_t(b.get(19, 4));
                        break;
                    case 3:
                        out.kind = LinkKind::CallManagerPgc;
                        out.number = uint16_t(b.get(46, 15));
                        break;
                }
                break;
            default: return false;
        }
        return cond;
    }

    // Operands are read even when the condition fails, but registers change only when it holds. A
    // trailing sub-instruction link, flagged by a nonzero bits 51-48, is then taken under the same
    // condition.
    bool systemSet(bool cond, Link& out) {
        bool immediate = b.get(60, 1);
        switch (b.get(59, 4)) {
            case 1:  // audio, subpicture, angle streams
                // Streams 1-3 (audio, subpicture, angle) each have an enable bit at the top of
                // bytes 3, 4 and 5, and each value sits in that same byte. For example, i = 2
                // tests bit 31 and writes the value of byte 4 into system register 2.
                for (int i = 1; i <= 3; ++i) {
                    if (b.get(63 - (2 + i) * 8, 1)) {
                        uint16_t data = regOrData2(immediate, 47 - i * 8);
                        if (cond) r.sprm[i] = data;
                    }
                }
                break;
            case 2: {  // navigation timer and its chain
                // The timer value comes from bytes 2-3 and its chain number from bytes 4-5. Both
                // are stored only under the condition.
                uint16_t data = regOrData(immediate, 47);
                uint16_t chain = uint16_t(b.get(31, 16));
                if (cond) {
                    r.sprm[kSprmNavTimer] = data;
                    r.sprm[kSprmNavTimerPgc] = chain;
                }
                break;
            }
            case 3: {  // register mode, then set
                uint16_t data = regOrData(immediate, 47);
                // The register number is in bits 19-16 and the counter-mode flag at bit 23. The
                // mode is set first, and writeGprm then restamps the base, so a register now
                // counting starts from data at the current clock.
                uint32_t reg = b.get(19, 4);
                if (cond) {
                    r.counterMode[reg] = b.get(23, 1);
                    r.writeGprm(int(reg), data);
                }
                break;
            }
            case 6: {  // highlighted button
                // The button value comes from bytes 4-5, or from a register in byte 5, and is
                // written unchanged into the button register.
                uint16_t data = regOrData(immediate, 31);
                if (cond) r.sprm[kSprmButton] = data;
                break;
            }
        }
        if (b.get(51, 4)) return subLink(cond, out);
        return false;
    }
};

// Runs one command. Returns: -1 the list goes on, 0 break, n > 0 goto line n.
int runOne(const Command& c, Registers& registers, Evaluation& result, bool askParental) {
    Bits b(c);
    Machine m{registers, b};
    Link link;
    // The top three bits choose the group: 0 special (nop, goto, break, parental level), 1 link or
    // jump, 2 system set, 3 set with link, 4 set then compare for a sub-link, 5 and 6 conditional
    // set with sub-link. 7 does nothing.
    switch (b.get(63, 3)) {
        case 0: {  // special
            bool cond = m.if1();
            switch (b.get(51, 4)) {
                case 0: return -1;
                // A goto returns the last byte as the 1-based target line; a value of 0 acts as a
                // break.
                case 1: return cond ? int(b.get(7, 8)) : -1;
                case 2: return cond ? 0 : -1;
                case 3:
                    // Parental level change. With askParental, the level from bits 11-8 is
                    // recorded and evaluation stops, and the goto target becomes acceptLine
                    // 0-based (target 5 gives 4, target 0 gives no line). Without it, the level is
                    // set at once and the goto is taken.
                    if (cond && askParental) {
                        result.parentalAsked = true;
                        result.askedLevel = uint16_t(b.get(11, 4));
                        result.acceptLine = b.get(7, 8) ? size_t(b.get(7, 8) - 1) : kNoMoreLines;
                        return 0;
                    }
                    if (cond) {
                        registers.sprm[kSprmParentalLevel] = uint16_t(b.get(11, 4));
                        return int(b.get(7, 8));
                    }
                    return -1;
            }
            return -1;
        }
        case 1:
            // Bit 60 separates jumps, compared by if2 on bytes 6 and 7, from links, compared by
            // if1.
            if (b.get(60, 1) ? m.jump(m.if2(), link) : m.link(m.if1(), link)) {
                result.linked = true;
                result.link = link;
                return 0;
            }
            return -1;
        case 2:
            if (m.systemSet(m.if2(), link)) {
                result.linked = true;
                result.link = link;
                return 0;
            }
            return -1;
        case 3: {
            bool cond = m.if3();
            // The set happens only when the condition holds. The destination is in bits 35-32, the
            // swap source in bits 19-16, and the operand comes from bytes 4-5. A link flagged in
            // bits 51-48 then shares the condition.
            if (cond) m.setOp(b.get(59, 4), b.get(35, 4), b.get(19, 4), m.regOrData(b.get(60, 1), 31));
            if (b.get(51, 4) && m.link(cond, link)) {
                result.linked = true;
                result.link = link;
                return 0;
            }
            return -1;
        }
        case 4: {  // set first, then the comparison decides the link
            // The set is unconditional: destination in bits 51-48, operand from bytes 2-3. if4
            // then reads that destination after the set, so the comparison sees the new value.
            m.setOp(b.get(59, 4), b.get(51, 4), b.get(35, 4), m.regOrData(b.get(60, 1), 47));
            if (m.subLink(m.if4(), link)) {
                result.linked = true;
                result.link = link;
                return 0;
            }
            return -1;
        }
        case 5:
        case 6: {
            bool cond = m.if5();
            if (cond) m.setOp(b.get(59, 4), b.get(51, 4), b.get(35, 4), m.regOrData(b.get(60, 1), 47));
            // Group 6 takes its sub-link whatever the condition; group 5 takes it only when the
            // condition held.
            if (m.subLink(b.get(63, 3) == 6 ? true : cond, link)) {
                result.linked = true;
                result.link = link;
                return 0;
            }
            return -1;
        }
    }
    return -1;
}

}  // namespace

// Runs from firstLine and counts executed commands; at kMaxCommandsPerEvaluation it stops with
// loopCut and no link. A link, a break or a parental question ends the run. A goto past the list
// ends it at the size check.
Evaluation evaluate(const std::vector<Command>& commands, Registers& registers, bool askParental, size_t firstLine) {
    Evaluation result;
    size_t line = firstLine;
    for (int executed = 0; line < commands.size(); ++executed) {
        if (executed >= kMaxCommandsPerEvaluation) {
            result.loopCut = true;
            return result;
        }
        int next = runOne(commands[line], registers, result, askParental);
        if (result.parentalAsked) {
            // Refusing continues after the asking command: asked at index 3 of 10 gives refuseLine
            // 4, and asked at the last index gives kNoMoreLines.
            result.refuseLine = line + 1 < commands.size() ? line + 1 : kNoMoreLines;
            return result;
        }
        if (result.linked || next == 0) return result;
        // Goto n becomes index n - 1, so goto 1 restarts the list at index 0; only the step bound
        // stops such a loop.
        line = next > 0 ? size_t(next - 1) : line + 1;
    }
    return result;
}

// Link and parental results come from runOne as in evaluate. No step bound is needed because
// exactly one command runs, and any goto value it returns is dropped.
Evaluation evaluateOne(const Command& command, Registers& registers, bool askParental) {
    Evaluation result;
    runOne(command, registers, result, askParental);
    // A goto ends a lone command: nothing follows either answer.
    result.acceptLine = result.refuseLine = kNoMoreLines;
    return result;
}

}  // namespace dvdnav
