// Motion compensation of one macroblock: which reference, field, vector and
// buffer rows every prediction kind uses, the derived vectors of dual prime,
// the chroma vector, and the guard against vectors leaving the planes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "video/engine/engine_state.h"
#include "video/engine/mc_kernels.h"
#include "video/engine/motion_compensation.h"
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {
namespace {

// Sixty-four by ninety-six luma samples give four macroblock columns and six macroblock rows; the
// chroma planes are half each way, 32 by 48.
constexpr int kWidth = 64;
constexpr int kHeight = 96;  // fields of 48 lines: a middle macroblock row at y 16

// Chooses which reference a segment reads: older_ or newer_ of the fixture.
enum Store { kOlder, kNewer };

// One expected block prediction, stated in the terms of the standard: the
// store and field read, the vector in half samples of the predicted lines,
// the first predicted line and how many, and where it lands in the buffer.
struct Segment {
    Store store;
    // Starting line of the read: sample() begins at this line and steps by lineStep, so 1 reads
    // the odd lines of the store.
    int field;
    int lineStep;  // 1 frame lines, 2 field lines
    // The odd bit picks half-sample interpolation and floorHalf gives the whole-sample offset, so
    // vy -3 reads from 1.5 lines up.
    int vx, vy;
    int lineOffset;  // added to the macroblock's first line (8 for the lower 16 x 8 half)
    int rows;        // luma rows
    // First luma and chroma rows written in the buffer, and the row pitch in bytes. apply() steps
    // pitch / 8 rows, so 8 fills consecutive rows and 16 fills every other row, as a field of a
    // frame picture does.
    int lumaRow, chromaRow, pitch;
    // True when the prediction is averaged, rounding up, into what earlier segments wrote, rather
    // than written over it.
    bool average;
};

// Half rounded toward minus infinity: -3 gives -2 and -1 gives -1. This is the whole-sample part
// of a half-sample vector.
int floorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
// Half rounded toward zero: -3 gives -1. apply() uses it to derive the chroma vector from the luma
// vector.
int truncHalf(int v) { return v >= 0 ? v / 2 : -((-v) / 2); }
// Rounds halves up: avg(3, 4) is 4.
int avg(int a, int b) { return (a + b + 1) >> 1; }

class MotionCompensation : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixed seed, so every run sees the same reference samples and failures reproduce.
        std::mt19937 rng(99);
        for (auto* store : {&older_, &newer_}) {
            for (int plane = 0; plane < 3; ++plane) {
                // Chroma planes are a quarter of luma, matching the kWidth / 2 row width that
                // apply() reads them with.
                const int size = plane == 0 ? kWidth * kHeight : kWidth * kHeight / 4;
                (*store)[plane].assign(size, 0);  // exactly the plane: the sanitizer sees any stray read
                for (auto& b : (*store)[plane]) b = static_cast<uint8_t>(rng());
            }
        }
        // The engine reads references through these pointers, so the vectors must outlive every
        // prediction in the test.
        for (int plane = 0; plane < 3; ++plane) {
            frameStores.olderReference[plane] = older_[plane].data();
            frameStores.newerReference[plane] = newer_[plane].data();
        }
        // Macroblock counts come first, then the sample width and height.
        frameGeometry = {kWidth / 16, kHeight / 16, kWidth, kHeight, (kHeight - 14) * kWidth};
        // Level 3 selects the byte-average kernel family. Tests that change the level call
        // selectMotionKernels again before predicting.
        decoderState.cpuLevel = 3;
        selectMotionKernels();
        // Every test starts from zeroed picture and macroblock state, so any vector, select or
        // differential a case does not set is zero.
        pictureState = {};
        pictureState.topFieldFirst = 1;
        macroblockState = {};
        decoderState.secondFieldPending = 0;
        // Cleared so that each test's error checks see only errors raised by its own calls.
        DecoderErrorCode = 0;
    }

    // The kernels use MMX registers. emms empties that state so that later x87 floating-point
    // code, such as the test framework's, is not corrupted.
    static void clearPackedState() { asm volatile("emms"); }

    // Prefills the whole buffer with fill, so any byte the prediction does not write keeps that
    // value; comparisons then catch both missing and stray writes.
    PredictionBuffer run(int x, int y, uint8_t fill = 0x5A) {
        std::memset(&predictionBuffer, fill, sizeof predictionBuffer);
        formPredictions(x, y);
        clearPackedState();
        return predictionBuffer;
    }

    // Sample of a plane at half-sample position (2 * line + half, 2 * column +
    // half) of one field (or the frame): the rounded average of two samples,
    // or of all four with both halves.
    int sample(const std::vector<uint8_t>& plane, int planeWidth, int field, int lineStep, int line, int column,
               bool halfV, bool halfH) const {
        auto at = [&](int l, int c) { return int{plane[(field + l * lineStep) * planeWidth + c]}; };
        if (halfV && halfH)
            return (at(line, column) + at(line, column + 1) + at(line + 1, column) + at(line + 1, column + 1) + 2) >> 2;
        if (halfH) return avg(at(line, column), at(line, column + 1));
        if (halfV) return avg(at(line, column), at(line + 1, column));
        return at(line, column);
    }

    // Reference model of one segment: it writes the luma and chroma the segment should produce
    // into out. A kind's full expected buffer comes from applying its segments in order over the
    // same fill.
    void apply(PredictionBuffer& out, const Segment& s, int x, int y) const {
        const auto& store = s.store == kOlder ? older_ : newer_;
        const int firstLine =
            (s.lineStep == 2 && pictureState.pictureStructure == kFramePicture ? y / 2 : y) + s.lineOffset;
        auto put = [&](uint8_t& d, int p) { d = static_cast<uint8_t>(s.average ? avg(p, d) : p); };
        for (int i = 0; i < s.rows; ++i) {
            // Buffer row of predicted line i: with lumaRow 1 and pitch 16 the rows are 1, 3, 5 and
            // so on.
            const int row = s.lumaRow + i * s.pitch / 8;
            for (int j = 0; j < 16; ++j) {
                // Whole-sample offset plus half flag: vy 5 reads from line firstLine + 2 with a
                // vertical half sample.
                const int p = sample(store[0], kWidth, s.field, s.lineStep, firstLine + floorHalf(s.vy) + i,
                                     x + floorHalf(s.vx) + j, s.vy & 1, s.vx & 1);
                put(j < 8 ? out.lumaLeft[row][j] : out.lumaRight[row][j - 8], p);
            }
        }
        // The chroma vector is the luma vector halved toward zero, in chroma half samples. vx -3
        // gives -1, which is read at chroma column x / 2 - 1 with a half sample.
        const int cx = truncHalf(s.vx), cy = truncHalf(s.vy);
        // Half as many chroma lines as luma, starting at half the first luma line.
        for (int i = 0; i < s.rows / 2; ++i) {
            const int row = s.chromaRow + i * s.pitch / 8;
            for (int j = 0; j < 8; ++j) {
                const int line = firstLine / 2 + floorHalf(cy) + i, column = x / 2 + floorHalf(cx) + j;
                put(out.cb[row][j], sample(store[1], kWidth / 2, s.field, s.lineStep, line, column, cy & 1, cx & 1));
                put(out.cr[row][j], sample(store[2], kWidth / 2, s.field, s.lineStep, line, column, cy & 1, cx & 1));
            }
        }
    }

    // Random reference planes of exactly their size; frameStores points into them.
    std::vector<uint8_t> older_[3], newer_[3];
};

// One macroblock kind: the picture and macroblock settings it needs, and the segments that make up
// its expected prediction.
struct KindCase {
    const char* name;
    // secondField becomes decoderState.secondFieldPending. In the table, a P second field that
    // selects the opposite parity reads the newer store, while a B second field still reads the
    // older one.
    int structure, codingType, secondField, topFieldFirst;
    int type, motionType;
    // Indexed [vector][direction][component]: direction 0 is forward and 1 backward; component 0
    // is horizontal and 1 vertical.
    int pmv[2][2][2];
    // Field select per [vector][direction]; 1 reads the odd lines of the chosen store.
    int select[2][2];
    // Dual-prime differentials, horizontal then vertical.
    int dmv[2];
    // Applied in order, so an averaged segment blends with the segments written before it.
    std::vector<Segment> expected;
};

// Short aliases for the picture structures and coding types used in the table.
constexpr int F = kFramePicture, T = kTopField, B = kBottomField;
constexpr int P = kPictureP, Bp = kPictureB;
constexpr int Fwd = kMbMotionForward | kMbPattern, Bwd = kMbMotionBackward, Bi = kMbMotionForward | kMbMotionBackward;

// vx and vy are in half samples of the lines predicted, so a field vector of a frame picture
// appears halved: pmv (4, 6) becomes (4, 3). The first dual-prime row works as follows. (3, 4)
// gives the field vector (3, 2). The top field's opposite-parity vector is ((3 + 1) >> 1) + 1 = 3
// across and ((2 + 1) >> 1) - 1 - 1 = -1 down. The bottom field's vector, built from three times
// the vector, is ((9 + 1) >> 1) + 1 = 6 across and ((6 + 1) >> 1) - 1 + 1 = 3 down.
const KindCase kKinds[] = {
    {"P frame, frame prediction, zero vector: the co-located block",
     F,
     P,
     0,
     1,
     Fwd,
     2,
     {},
     {},
     {},
     {{kOlder, 0, 1, 0, 0, 0, 16, 0, 0, 8, false}}},
    {"P frame, frame prediction, odd negative vector",
     F,
     P,
     0,
     1,
     Fwd,
     2,
     {{{-3, 5}}},
     {},
     {},
     {{kOlder, 0, 1, -3, 5, 0, 16, 0, 0, 8, false}}},
    {"P frame without motion forward: frame prediction whatever the type",
     F,
     P,
     0,
     1,
     kMbPattern,
     1,
     {{{2, 2}}},
     {},
     {},
     {{kOlder, 0, 1, 2, 2, 0, 16, 0, 0, 8, false}}},
    {"P frame, field prediction: even rows from the first vector, odd from the second",
     F,
     P,
     0,
     1,
     Fwd,
     1,
     {{{4, 6}}, {{-2, -4}}},
     {{1}, {0}},
     {},
     {{kOlder, 1, 2, 4, 3, 0, 8, 0, 0, 16, false}, {kOlder, 0, 2, -2, -2, 0, 8, 1, 1, 16, false}}},
    {"P frame, dual prime, top field first, vx 3",
     F,
     P,
     0,
     1,
     Fwd,
     3,
     {{{3, 4}}},
     {},
     {1, -1},
     {{kOlder, 0, 2, 3, 2, 0, 8, 0, 0, 16, false},
      {kOlder, 1, 2, 2 + 1, -1, 0, 8, 0, 0, 16, true},
      {kOlder, 1, 2, 3, 2, 0, 8, 1, 1, 16, false},
      {kOlder, 0, 2, 5 + 1, 3, 0, 8, 1, 1, 16, true}}},
    {"P frame, dual prime, bottom field first, vx -3",
     F,
     P,
     0,
     0,
     Fwd,
     3,
     {{{-3, -2}}},
     {},
     {0, 1},
     {{kOlder, 0, 2, -3, -1, 0, 8, 0, 0, 16, false},
      {kOlder, 1, 2, -5, -2, 0, 8, 0, 0, 16, true},
      {kOlder, 1, 2, -3, -1, 0, 8, 1, 1, 16, false},
      {kOlder, 0, 2, -2, 1, 0, 8, 1, 1, 16, true}}},
    {"B frame, bidirectional: forward put, backward averaged in",
     F,
     Bp,
     0,
     1,
     Bi,
     2,
     {{{1, 0}, {0, 1}}},
     {},
     {},
     {{kOlder, 0, 1, 1, 0, 0, 16, 0, 0, 8, false}, {kNewer, 0, 1, 0, 1, 0, 16, 0, 0, 8, true}}},
    {"B frame, backward only: put from the newer reference",
     F,
     Bp,
     0,
     1,
     Bwd,
     2,
     {{{0, 0}, {2, -1}}},
     {},
     {},
     {{kNewer, 0, 1, 2, -1, 0, 16, 0, 0, 8, false}}},
    {"B frame, backward only, motion type 0: field prediction",
     F,
     Bp,
     0,
     1,
     Bwd,
     0,
     {{{0, 0}, {0, 2}}, {{0, 0}, {2, 0}}},
     {{0, 1}, {0, 0}},
     {},
     {{kNewer, 1, 2, 0, 1, 0, 8, 0, 0, 16, false}, {kNewer, 0, 2, 2, 0, 0, 8, 1, 1, 16, false}}},
    {"B frame, backward only, motion type 3: field prediction",
     F,
     Bp,
     0,
     1,
     Bwd,
     3,
     {{{0, 0}, {-1, -2}}, {{0, 0}, {3, 4}}},
     {{0, 0}, {0, 1}},
     {},
     {{kNewer, 0, 2, -1, -1, 0, 8, 0, 0, 16, false}, {kNewer, 1, 2, 3, 2, 0, 8, 1, 1, 16, false}}},
    {"B frame, bidirectional field prediction",
     F,
     Bp,
     0,
     1,
     Bi,
     1,
     {{{1, 2}, {-1, 4}}, {{3, 0}, {0, -2}}},
     {{1, 0}, {0, 1}},
     {},
     {{kOlder, 1, 2, 1, 1, 0, 8, 0, 0, 16, false},
      {kOlder, 0, 2, 3, 0, 0, 8, 1, 1, 16, false},
      {kNewer, 0, 2, -1, 2, 0, 8, 0, 0, 16, true},
      {kNewer, 1, 2, 0, -1, 0, 8, 1, 1, 16, true}}},

    {"P top field, first field, other parity: the older reference",
     T,
     P,
     0,
     1,
     Fwd,
     1,
     {{{3, 3}}},
     {{1}, {1}},
     {},
     {{kOlder, 1, 2, 3, 3, 0, 16, 0, 0, 8, false}}},
    {"P bottom field, second field, other parity: the first field of this frame",
     B,
     P,
     1,
     1,
     Fwd,
     1,
     {{{-1, 2}}},
     {{0}, {0}},
     {},
     {{kNewer, 0, 2, -1, 2, 0, 16, 0, 0, 8, false}}},
    {"P bottom field, second field, same parity: the older reference",
     B,
     P,
     1,
     1,
     Fwd,
     1,
     {{{2, -3}}},
     {{1}, {1}},
     {},
     {{kOlder, 1, 2, 2, -3, 0, 16, 0, 0, 8, false}}},
    {"P top field, second field, other parity: the first field of this frame",
     T,
     P,
     1,
     0,
     Fwd,
     1,
     {{{0, 1}}},
     {{1}, {1}},
     {},
     {{kNewer, 1, 2, 0, 1, 0, 16, 0, 0, 8, false}}},
    {"B bottom field, second field, other parity: still the older reference",
     B,
     Bp,
     1,
     1,
     Fwd,
     1,
     {{{1, 1}}},
     {{0}, {0}},
     {},
     {{kOlder, 0, 2, 1, 1, 0, 16, 0, 0, 8, false}}},
    {"P bottom field without motion forward: field prediction, forced select",
     B,
     P,
     0,
     1,
     kMbPattern,
     2,
     {},
     {{1}, {1}},
     {},
     {{kOlder, 1, 2, 0, 0, 0, 16, 0, 0, 8, false}}},
    {"P top field, second field, 16 x 8 with its own reference per half",
     T,
     P,
     1,
     1,
     Fwd,
     2,
     {{{1, 1}}, {{-4, 2}}},
     {{0}, {1}},
     {},
     {{kOlder, 0, 2, 1, 1, 0, 8, 0, 0, 8, false}, {kNewer, 1, 2, -4, 2, 8, 8, 8, 4, 8, false}}},
    {"B bottom field, bidirectional 16 x 8",
     B,
     Bp,
     0,
     1,
     Bi,
     2,
     {{{2, 0}, {0, -2}}, {{-1, 3}, {5, 1}}},
     {{0, 1}, {1, 0}},
     {},
     {{kOlder, 0, 2, 2, 0, 0, 8, 0, 0, 8, false},
      {kOlder, 1, 2, -1, 3, 8, 8, 8, 4, 8, false},
      {kNewer, 1, 2, 0, -2, 0, 8, 0, 0, 8, true},
      {kNewer, 0, 2, 5, 1, 8, 8, 8, 4, 8, true}}},
    {"P top field, first field, dual prime",
     T,
     P,
     0,
     1,
     Fwd,
     3,
     {{{5, -3}}},
     {},
     {-1, 1},
     {{kOlder, 0, 2, 5, -3, 0, 16, 0, 0, 8, false}, {kOlder, 1, 2, 2, -2, 0, 16, 0, 0, 8, true}}},
    {"P bottom field, second field, dual prime: the opposite field from this frame",
     B,
     P,
     1,
     1,
     Fwd,
     3,
     {{{-4, 2}}},
     {},
     {0, 0},
     {{kOlder, 1, 2, -4, 2, 0, 16, 0, 0, 8, false}, {kNewer, 0, 2, -2, 2, 0, 16, 0, 0, 8, true}}},
};

// Copies the whole pmv and select arrays, so slots a case leaves empty overwrite any values left
// by the previous case with zeros.
void setMacroblock(const KindCase& c) {
    pictureState.pictureStructure = c.structure;
    pictureState.pictureCodingType = c.codingType;
    pictureState.topFieldFirst = c.topFieldFirst;
    decoderState.secondFieldPending = c.secondField;
    macroblockState.macroblockType = c.type;
    macroblockState.motionType = c.motionType;
    std::memcpy(macroblockState.pmv, c.pmv, sizeof c.pmv);
    std::memcpy(macroblockState.motionVerticalFieldSelect, c.select, sizeof c.select);
    macroblockState.dmvector[0] = c.dmv[0];
    macroblockState.dmvector[1] = c.dmv[1];
}

TEST_F(MotionCompensation, EveryPredictionKindReadsTheRightBlocks) {
    // Each kind is predicted at a middle macroblock and the whole buffer is compared, so bytes a
    // kind should not write must still hold run()'s 0x5A fill.
    for (const KindCase& c : kKinds) {
        setMacroblock(c);
        const int x = 16, y = 16;  // away from every edge, in frames and fields
        const PredictionBuffer got = run(x, y);
        PredictionBuffer expected;
        // Same fill as run(), so unwritten bytes match only if the engine also left them alone.
        std::memset(&expected, 0x5A, sizeof expected);
        for (const Segment& s : c.expected) apply(expected, s, x, y);
        EXPECT_EQ(0, std::memcmp(&got, &expected, sizeof got)) << c.name;
        EXPECT_EQ(0, DecoderErrorCode) << c.name;
    }
}

// Without residual the predictions go straight into the picture: the bytes
// must be those of the buffer laid into the macroblock's rows, and nothing
// else may change, at both average families.
TEST_F(MotionCompensation, InPlacePredictionEqualsTheBufferLaidIntoThePicture) {
    // Levels 0 and 3 select the two kernel families; both must lay the buffer into the picture
    // unchanged.
    for (const int level : {0, 3}) {
        decoderState.cpuLevel = level;
        selectMotionKernels();
        for (const KindCase& c : kKinds) {
            setMacroblock(c);
            const int x = 16, y = 16;
            const bool frame = c.structure == kFramePicture;
            // Field pictures write every other frame line, so their rows are two frame lines
            // apart.
            const int lumaPitch = frame ? kWidth : 2 * kWidth, chromaPitch = lumaPitch / 2;
            std::vector<uint8_t> expected[3], got[3];
            for (int plane = 0; plane < 3; ++plane) {
                const size_t size = plane == 0 ? kWidth * kHeight : kWidth * kHeight / 4;
                expected[plane].assign(size, 0x5A);
                got[plane].assign(size, 0x5A);
            }
            const PredictionBuffer buffer = run(x, y);
            // Buffer row j goes to line y + j of the picture being written, one frame line further
            // down for a bottom field; in field pictures y counts field lines.
            for (int j = 0; j < 16; ++j)
                for (int k = 0; k < 16; ++k)
                    expected[0][(c.structure == kBottomField ? kWidth : 0) + (y + j) * lumaPitch + x + k] =
                        k < 8 ? buffer.lumaLeft[j][k] : buffer.lumaRight[j][k - 8];
            for (int j = 0; j < 8; ++j)
                for (int k = 0; k < 8; ++k) {
                    const int at =
                        (c.structure == kBottomField ? kWidth / 2 : 0) + (y / 2 + j) * chromaPitch + x / 2 + k;
                    expected[1][at] = buffer.cb[j][k];
                    expected[2][at] = buffer.cr[j][k];
                }
            // The engine writes through currentPlanes. A bottom field starts one frame line in:
            // byte kWidth of luma and byte kWidth / 2 of chroma.
            for (int plane = 0; plane < 3; ++plane)
                decoderState.currentPlanes[plane] =
                    got[plane].data() + (c.structure == kBottomField ? (plane == 0 ? kWidth : kWidth / 2) : 0);
            // Same macroblock and vectors as the run() above, which produced the buffer the
            // expected bytes come from.
            formPredictionsInPlace(x, y);
            clearPackedState();
            // Whole planes are compared, so a write outside the macroblock also fails.
            for (int plane = 0; plane < 3; ++plane)
                EXPECT_EQ(expected[plane], got[plane]) << c.name << ", plane " << plane << ", level " << level;
        }
    }
}

// A run of skipped macroblocks is predicted as one wide block when no member
// needs clamping; it must give exactly what each macroblock gives alone,
// also when the run reaches the plane's edges and members are clamped.
TEST_F(MotionCompensation, RunOfMacroblocksEqualsEachAlone) {
    // Offsets added to every vector component. Small ones keep the run inside the planes, while
    // ones like -40 or 61 push members past an edge so that some are clamped.
    const int shifts[][2] = {{0, 0}, {1, 1}, {-1, 3}, {-40, 0}, {41, -2}, {0, -60}, {0, 61}, {-200, 300}};
    for (const int level : {0, 3}) {
        decoderState.cpuLevel = level;
        selectMotionKernels();
        for (const KindCase& c : kKinds) {
            for (const auto& shift : shifts) {
                setMacroblock(c);
                for (auto& r : macroblockState.pmv)
                    for (auto& v : r) v[0] += shift[0], v[1] += shift[1];
                // A run of four macroblocks from column 0 and a run of three from column 16: both
                // end at the right edge, and only the first starts at the left edge.
                for (const int first : {0, 1}) {
                    const int count = kWidth / 16 - first, x = 16 * first, y = 16;
                    std::vector<uint8_t> alone[3], run[3];
                    for (int plane = 0; plane < 3; ++plane) {
                        const size_t size = plane == 0 ? kWidth * kHeight : kWidth * kHeight / 4;
                        alone[plane].assign(size, 0x5A);
                        run[plane].assign(size, 0x5A);
                    }
                    // Points the engine's output at the given planes, one frame line in for a
                    // bottom field.
                    auto point = [&](std::vector<uint8_t>* planes) {
                        for (int plane = 0; plane < 3; ++plane)
                            decoderState.currentPlanes[plane] =
                                planes[plane].data() +
                                (c.structure == kBottomField ? (plane == 0 ? kWidth : kWidth / 2) : 0);
                    };
                    point(alone);
                    // Reference result: each macroblock predicted alone, left to right.
                    for (int i = 0; i < count; ++i) formPredictionsInPlace(x + 16 * i, y);
                    point(run);
                    // The same macroblocks predicted as one run of count.
                    formPredictionsInPlace(x, y, count);
                    clearPackedState();
                    for (int plane = 0; plane < 3; ++plane)
                        EXPECT_EQ(alone[plane], run[plane])
                            << c.name << ", shift " << shift[0] << "," << shift[1] << ", from column " << first
                            << ", plane " << plane << ", level " << level;
                }
            }
        }
    }
}

TEST_F(MotionCompensation, ChromaVectorHalvesTowardZero) {
    pictureState.pictureStructure = kFramePicture;
    pictureState.pictureCodingType = kPictureP;
    macroblockState.macroblockType = Fwd;
    macroblockState.motionType = 2;
    struct {
        int vx;
        int column;  // first chroma column read for the macroblock at x 16
        bool half;
    } const cases[] = {{-3, 7, true}, {3, 8, true}, {-1, 8, false}, {-2, 7, true}, {-4, 7, false}};
    for (const auto& c : cases) {
        macroblockState.pmv[0][0][0] = c.vx;
        macroblockState.pmv[0][0][1] = 0;
        const PredictionBuffer got = run(16, 16);
        const int a = older_[1][8 * 32 + c.column], b = older_[1][8 * 32 + c.column + 1];
        // Only the first Cb sample is checked; it shows both the column read and whether a half
        // sample was used.
        EXPECT_EQ(c.half ? avg(a, b) : a, got.cb[0][0]) << "vx " << c.vx;
    }
}

TEST_F(MotionCompensation, PlainMmxFamilyAtLowCpuLevelsPredictsTheSameBytes) {
    // The same bidirectional macroblock at level 0 runs the plain-MMX kernels
    // (no byte-average instruction), which must round every average as the
    // byte-average family does: an average one too high wherever two even
    // bytes meet would lift every predicted picture of a GOP.
    setMacroblock(kKinds[6]);
    // Reference bytes come from the level 3 kernels selected in SetUp. kKinds[6] is the
    // bidirectional frame kind, so averaging is exercised.
    const PredictionBuffer byteAverage = run(16, 16);
    for (int cpuLevel : {0, 1}) {
        decoderState.cpuLevel = cpuLevel;
        selectMotionKernels();
        const PredictionBuffer plain = run(16, 16);
        EXPECT_EQ(0, std::memcmp(&byteAverage, &plain, sizeof plain)) << "cpuLevel " << cpuLevel;
    }
}

TEST_F(MotionCompensation, InvalidMotionTypes) {
    struct {
        const char* name;
        int structure, codingType, type, motionType;
        bool backwardFormed;
    } const cases[] = {
        {"P frame, forward type 0", F, P, Fwd, 0, false},
        {"B frame, forward type 0: backward still formed, as a put", F, Bp, Bi, 0, true},
        {"P top field, forward type 0", T, P, Fwd, 0, false},
        {"B top field, backward dual prime", T, Bp, Bwd, 3, false},
        {"B bottom field, backward type 0", B, Bp, Bwd, 0, false},
    };
    for (const auto& c : cases) {
        // Zero vectors and selects, so any prediction that is formed reads co-located blocks.
        KindCase k{c.name, c.structure, c.codingType, 0, 1, c.type, c.motionType, {}, {}, {}, {}};
        setMacroblock(k);
        DecoderErrorCode = 0;
        // Same fill as expected, so a direction rejected for its motion type must write nothing.
        const PredictionBuffer got = run(16, 16, 0x5A);
        EXPECT_EQ(kErrorInvalidMotionType, DecoderErrorCode) << c.name;
        PredictionBuffer expected;
        std::memset(&expected, 0x5A, sizeof expected);
        // With zero vectors and selects, both row parities read field 0 of the newer store.
        // Because the forward part was not written, the backward part is put rather than averaged.
        if (c.backwardFormed) {
            apply(expected, {kNewer, 0, 2, 0, 0, 0, 8, 0, 0, 16, false}, 16, 16);
            apply(expected, {kNewer, 0, 2, 0, 0, 0, 8, 1, 1, 16, false}, 16, 16);
        }
        EXPECT_EQ(0, std::memcmp(&got, &expected, sizeof got)) << c.name;
    }
}

// A vector that would read outside a plane is moved back inside it: each
// plane's source rectangle, with its half-sample row and column, is placed at
// the nearest position inside the plane (the field, in field prediction), so
// luma and chroma each equal the prediction of some vector that stays inside;
// no error is recorded and the macroblock goes on.
TEST_F(MotionCompensation, VectorsLeavingThePlaneAreClampedInside) {
    struct {
        const char* name;
        int structure, motionType, x, y;
        int outside[2], lumaInside[2], chromaInside[2];
    } const cases[] = {
        {"frame, first row one line above the plane", F, 2, 0, 0, {0, -2}, {0, 0}, {0, 2}},
        {"frame, far above and left", F, 2, 16, 16, {-4000, -4000}, {-32, -32}, {-32, -32}},
        {"frame, half sample past the right edge", F, 2, 48, 0, {1, 0}, {-1, 0}, {-1, 0}},
        {"frame, half sample below the last line", F, 2, 0, 80, {0, 1}, {0, -1}, {0, -1}},
        {"frame, far below and right", F, 2, 0, 0, {5000, 5000}, {96, 160}, {96, 160}},
        {"field, one line below the field", B, 1, 0, 32, {0, 2}, {0, 0}, {0, -2}},
        {"field, far below, half sample", T, 1, 16, 32, {0, 4001}, {0, -1}, {0, -1}},
        {"frame field lines, above the field", F, 1, 0, 0, {0, -6}, {0, 2}, {0, 4}},
    };
    // Sets the forward vector of both vector slots, so field and frame kinds alike take v.
    auto predictWith = [&](const int v[2], int x, int y) {
        for (int r = 0; r < 2; ++r) {
            macroblockState.pmv[r][0][0] = v[0];
            macroblockState.pmv[r][0][1] = v[1];
        }
        return run(x, y);
    };
    for (const auto& c : cases) {
        KindCase k{c.name, c.structure, P, 0, 1, Fwd, c.motionType, {}, {}, {}, {}};
        setMacroblock(k);
        // Inside predictions come first. Luma is compared only with the first and chroma only with
        // the second, because the two planes may clamp to different vectors.
        const PredictionBuffer luma = predictWith(c.lumaInside, c.x, c.y);
        const PredictionBuffer chroma = predictWith(c.chromaInside, c.x, c.y);
        // In the third case, at x 48, vx 1 needs column 64 of a 64-wide plane. The block and its
        // half column move one column left, which is what vx -1 reads.
        const PredictionBuffer got = predictWith(c.outside, c.x, c.y);
        EXPECT_EQ(0, std::memcmp(got.lumaLeft, luma.lumaLeft, 256)) << c.name;
        EXPECT_EQ(0, std::memcmp(got.cb, chroma.cb, 128)) << c.name;
        // Clamping records no error.
        EXPECT_EQ(0, DecoderErrorCode) << c.name;
    }
}

TEST_F(MotionCompensation, HostileVectorsNeverReadOutsideThePlanes) {
    // Every kind, every direction, extreme vectors and dual-prime offsets, at
    // every macroblock of the picture; the planes are exactly their size, so
    // the sanitizer build turns any stray read into a failure.
    const int extremes[] = {-(1 << 20), -4097, -33, -1, 0, 1, 33, 4097, 1 << 20};
    for (int structure : {F, T, B}) {
        for (int motionType = 1; motionType <= 3; ++motionType) {
            for (int vx : extremes) {
                for (int vy : extremes) {
                    // Both directions are used, with components swapped and negated between slots,
                    // selects and dual-prime differentials set, and bottom fields marked as second
                    // fields, so every read path gets extreme vectors.
                    KindCase k{"",
                               structure,
                               P,
                               structure == B,
                               1,
                               Bi,
                               motionType,
                               {{{vx, vy}, {vy, vx}}, {{-vx, vy}, {vx, -vy}}},
                               {{1, 0}, {0, 1}},
                               {1, -1},
                               {}};
                    setMacroblock(k);
                    // Every macroblock row: six in a frame and three in a 48-line field.
                    for (int y = 0; y < (structure == F ? kHeight : kHeight / 2); y += 16) {
                        for (int x = 0; x < kWidth; x += 16) run(x, y);
                    }
                }
            }
        }
    }
    // Passing means only that nothing faulted; reads outside the planes show up in the sanitizer
    // build.
    SUCCEED();
}

TEST_F(MotionCompensation, PlanesTooSmallForTheBlockAreLeftOut) {
    // A 16-line interlaced picture has 8-line fields: a 16-row field
    // prediction cannot fit, so nothing is read and the buffer keeps its bytes.
    frameGeometry = {kWidth / 16, 1, kWidth, 16, 2 * kWidth};
    KindCase k{"", T, P, 0, 1, Fwd, 1, {}, {}, {}, {}};
    setMacroblock(k);
    // A fill other than 0x5A, so the check does not depend on the usual fill.
    const PredictionBuffer got = run(0, 0, 0x33);
    PredictionBuffer untouched;
    std::memset(&untouched, 0x33, sizeof untouched);
    EXPECT_EQ(0, std::memcmp(&got, &untouched, sizeof got));
    EXPECT_EQ(0, DecoderErrorCode);
}

}  // namespace
}  // namespace mpeg2
