// Motion vector decoding: components with wrap-around, field vectors in
// frame pictures, single-vector copies, dual prime, unusable f_codes.
#include "spine_test_support.h"
#include "video/engine/motion_vectors.h"

namespace {

using namespace mpeg2;
using spine_test::append;
using spine_test::BitWriter;

class MotionVectorTest : public spine_test::EngineTest {
protected:
    // Starts a fresh bitstream holding the given bits followed by 64 one bits, so decoding reads
    // only written data and readPosition counts the bits consumed from the start.
    static void feed(const char* bits) {
        resetBitstream();
        BitWriter w;
        w.code(bits).bits(0xFFFFFFFF, 32).bits(0xFFFFFFFF, 32);
        append(w.data());
    }
    // Sets both components of every fCode row, indexed [direction][component].
    static void setFCodes(int f) {
        for (auto& s : pictureState.fCode) s[0] = s[1] = f;
    }
};

TEST_F(MotionVectorTest, ComponentWithResidualAndWrap) {
    struct Case {
        const char* name;
        int fCode, predictor;
        const char* bits;
        int result;
        uint32_t bitsRead;
        int error;
    } cases[] = {
        {"f1 14 + 3 wraps", 1, 14, "0001 0", -15, 5, 0},
        {"f2 0 - 2 residual 1", 2, 0, "001 1 1", -4, 5, 0},
        {"f3 -60 - 3 residual 3 wraps", 3, -60, "0001 1 11", 56, 7, 0},
        {"code 0: no sign, no residual", 3, 9, "1", 9, 1, 0},
        {"f1 -16 - 1 wraps", 1, -16, "01 1", 15, 3, 0},
        {"f1 +16 largest code", 1, 0, "0000 0011 00 0", 16 - 32, 11, 0},
        {"f2 +1 residual 0", 2, 10, "01 0 0", 11, 4, 0},
        {"invalid code", 1, 5, "0000 0000 00", 5, 1, kErrorUnexpectedStartCode},
        {"invalid code 0000 0010 11", 1, 5, "0000 0010 11", 5, 1, kErrorUnexpectedStartCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed(c.bits);
        DecoderErrorCode = 0;
        // The second argument is f_code - 1. Third case: code 3, negative, with residual 3 in two
        // bits, gives -(((3 - 1) << 2) + 3 + 1) = -12. Then -60 - 12 = -72 is below the f_code 3
        // range of -64 to 63, so 128 is added, giving 56. Invalid codes return the predictor with
        // one bit counted.
        EXPECT_EQ(decodeMotionComponent(c.predictor, c.fCode - 1), c.result);
        EXPECT_EQ(bitstreamRing.readPosition, c.bitsRead);
        EXPECT_EQ(DecoderErrorCode, c.error);
    }
}

// Every motion_code magnitude decodes from its code, both signs.
TEST_F(MotionVectorTest, AllMotionCodes) {
    // Indexed by magnitude; entry 0 is the code for zero and the loop skips it.
    const char* codes[17] = {"1",          "01",         "001",        "0001",       "000011",    "0000101",
                             "0000100",    "0000011",    "000001011",  "000001010",  "000001001", "0000010001",
                             "0000010000", "0000001111", "0000001110", "0000001101", "0000001100"};
    for (int code = 1; code <= 16; ++code) {
        for (int sign = 0; sign < 2; ++sign) {
            std::string bits = std::string(codes[code]) + (sign ? "1" : "0") + "0000";
            feed(bits.c_str());
            // f_code 5: no wrap for these values from predictor 0.
            int expected = ((code - 1) << 4) + 1;  // residual 0000
            EXPECT_EQ(decodeMotionComponent(0, 4), sign ? -expected : expected) << code;
        }
    }
}

TEST_F(MotionVectorTest, FieldVectorInAFramePictureKeepsFrameLineUnits) {
    setFCodes(1);
    MacroblockState& mb = macroblockState;
    // Two field vectors in a frame picture: vertical predictors are held in frame-line units,
    // halved before the differential is added and doubled after.
    mb.motionVectorCount = 2;
    mb.mvFormatFrame = 0;
    mb.fieldVectorsInFrame = 1;
    mb.pmv[0][0][1] = -7;
    mb.pmv[1][0][1] = 6;
    // select 1, vector 0 (0, +1); select 0, vector 1 (0, 0).
    feed("1 1 01 0  0 1 1");
    decodeForwardMotionVectors();
    EXPECT_EQ(DecoderErrorCode, 0);
    EXPECT_EQ(mb.pmv[0][0][1], 2 * ((-7 >> 1) + 1));  // from -4: -3, held as -6
    // Vector 1 decodes 0 against 6 >> 1 = 3, so it stays 6.
    EXPECT_EQ(mb.pmv[1][0][1], 6);
    EXPECT_EQ(mb.motionVerticalFieldSelect[0][0], 1);
    EXPECT_EQ(mb.motionVerticalFieldSelect[1][0], 0);
    // Eight bits: each vector's select bit and one-bit horizontal code, plus vertical codes of
    // three bits and one bit.
    EXPECT_EQ(bitstreamRing.readPosition, 8u);
}

TEST_F(MotionVectorTest, SingleFieldVectorIsCopiedToTheSecondSlot) {
    setFCodes(2);
    MacroblockState& mb = macroblockState;
    mb.motionVectorCount = 1;
    mb.mvFormatFrame = 0;
    mb.fieldVectorsInFrame = 0;
    // Sentinel in the second slot: copying the first vector must overwrite it.
    mb.pmv[1][1][0] = 99;
    feed("1 01 0 1 001 1 0");  // select 1; +2 (residual 1); -3 (residual 0)
    decodeBackwardMotionVectors();
    EXPECT_EQ(mb.pmv[0][1][0], 2);
    EXPECT_EQ(mb.pmv[0][1][1], -3);
    EXPECT_EQ(mb.pmv[1][1][0], 2);
    EXPECT_EQ(mb.pmv[1][1][1], -3);
    EXPECT_EQ(mb.motionVerticalFieldSelect[0][1], 1);
    EXPECT_EQ(mb.motionVerticalFieldSelect[1][1], 1);
}

TEST_F(MotionVectorTest, FrameVectorReadsNoFieldSelect) {
    setFCodes(1);
    MacroblockState& mb = macroblockState;
    mb.motionVectorCount = 1;
    mb.mvFormatFrame = 1;
    mb.fieldVectorsInFrame = 0;
    // Horizontal code 1, negative, then vertical code 1, positive.
    feed("01 1 01 0");
    decodeForwardMotionVectors();
    EXPECT_EQ(mb.pmv[0][0][0], -1);
    EXPECT_EQ(mb.pmv[0][0][1], 1);
    // Six bits read means no select bit was consumed.
    EXPECT_EQ(bitstreamRing.readPosition, 6u);
}

TEST_F(MotionVectorTest, DualPrimeDifferentialsAndNoFieldSelect) {
    struct Case {
        const char* dmv;
        int horizontal, vertical;
    } cases[] = {{"0 0", 0, 0}, {"10 11", 1, -1}, {"11 10", -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dmv);
        setFCodes(1);
        MacroblockState& mb = macroblockState;
        mb = {};
        mb.motionVectorCount = 1;
        mb.mvFormatFrame = 0;
        mb.dualPrime = 1;
        mb.fieldVectorsInFrame = 1;
        // A value no select bit could give, so an unchanged 7 shows that no select was read.
        mb.motionVerticalFieldSelect[0][0] = 7;
        // horizontal +1, dmvector[0], vertical 0, dmvector[1]
        std::string dmv = c.dmv;
        // For the second case this builds "01 0 10 1 11".
        std::string bits = "01 0 " + dmv.substr(0, dmv.find(' ')) + " 1 " + dmv.substr(dmv.find(' ') + 1);
        feed(bits.c_str());
        decodeForwardMotionVectors();
        EXPECT_EQ(mb.dmvector[0], c.horizontal);
        EXPECT_EQ(mb.dmvector[1], c.vertical);
        EXPECT_EQ(mb.pmv[0][0][0], 1);
        EXPECT_EQ(mb.motionVerticalFieldSelect[0][0], 7);
    }
}

TEST_F(MotionVectorTest, UnusableFCodeIsAnError) {
    for (int f : {0, 15}) {
        for (int direction = 0; direction < 2; ++direction) {
            setFCodes(1);
            // Only the vertical f_code of one direction is bad; both 0 and 15 must be rejected.
            pictureState.fCode[direction][1] = f;
            macroblockState = {};
            macroblockState.motionVectorCount = 1;
            macroblockState.mvFormatFrame = 1;
            feed("1 1");
            DecoderErrorCode = 0;
            if (direction == 0) {
                decodeForwardMotionVectors();
            } else {
                decodeBackwardMotionVectors();
            }
            EXPECT_EQ(DecoderErrorCode, kErrorInvalidFCode) << f << " " << direction;
        }
    }
}

}  // namespace
