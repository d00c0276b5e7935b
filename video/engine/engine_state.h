// Module state of the MPEG-2 video engine, shared by its layers. The engine
// is one process-wide instance: everything here is a plain global with no
// owner object, written by the header parsers, the decoder control and the
// slice layer, and read by block decoding and motion compensation.
#pragma once

#include <cstdint>

namespace mpeg2 {

// ---- Types handed to the filter ------------------------------------------

// A frame store seen from outside: a pointer to the engine's array of three
// plane pointers {Y, Cb, Cr}. The array stays put; its contents change when
// the reference stores rotate, so read the pointers before the next picture.
using FramePlanes = uint8_t**;

struct SequenceInfo {
    int32_t codedWidth;
    int32_t codedHeight;
    int32_t aspectRatioInformation;
    int32_t frameRateCode;
};

// Called at each user_data start code met while headers are parsed; nonzero
// means the block was consumed (normally through copyUserData).
using UserDataCallback = int (*)();

// Signed count of 100-ns units.
using ReferenceTime = long long;

enum CpuLevel : int {
    kCpuLevelMmx = 0,
    kCpuLevel3DNow = 1,
    kCpuLevelMmxExt = 2,  // SSE integer instructions or AMD's MMX extensions
    kCpuLevelSse2 = 3,
};

// ---- Error code ------------------------------------------------------------

enum DecoderError : int {
    kErrorNone = 0,
    kErrorInvalidCoefficient = 1,
    kErrorInvalidMacroblockType = 2,
    kErrorInvalidCodedBlockPattern = 3,
    kErrorInvalidAddressIncrement = 4,
    kErrorInvalidMotionType = 5,
    kErrorInvalidQuantiserScale = 6,  // quantiser_scale_code 0: the slice is damaged
    kErrorInvalidFCode = 7,           // f_code 0 or 15 for vectors present: likewise
    kErrorUnexpectedStartCode = 10,   // also an invalid motion_code
    kErrorRingUnderrun = 150,         // ring and time map have been emptied
};

// Set by every layer, tested after each syntax step; never seen by the filter.
extern int DecoderErrorCode;

// ---- Header state -----------------------------------------------------------

struct SequenceState {
    int32_t horizontalSize;
    int32_t verticalSize;
    int32_t aspectRatioInformation;
    int32_t frameRateCode;
    int32_t vbvBufferSize;  // units of 16,384 bits; 112 before any header
    int32_t progressiveSequence;
    int32_t chromaFormat;  // 1 = 4:2:0; 0 until a sequence extension
};
extern SequenceState sequenceState;

enum PictureCodingType : int32_t { kPictureI = 1, kPictureP = 2, kPictureB = 3 };
enum PictureStructure : int32_t { kTopField = 1, kBottomField = 2, kFramePicture = 3 };

struct PictureState {
    int32_t pictureCodingType;
    int32_t fCode[2][2];  // [0 forward, 1 backward][0 horizontal, 1 vertical]
    int32_t intraDcPrecision;
    int32_t pictureStructure;
    int32_t topFieldFirst;
    int32_t framePredFrameDct;
    int32_t concealmentMotionVectors;
    int32_t qScaleType;
    int32_t intraVlcFormat;
    int32_t alternateScan;
    int32_t repeatFirstField;
};
extern PictureState pictureState;

// Dequantisation tables: row qScaleType * 31 + quantiser_scale_code - 1,
// entry k (raster order) = W[k] * quantiser_scale.
constexpr int kQuantRows = 62;
extern uint16_t intraQuantTable[kQuantRows][64];
extern uint16_t nonIntraQuantTable[kQuantRows][64];
// Rows for the current quantiser_scale_code; read by the coefficient kernels.
extern const uint16_t* intraQuantRow;
extern const uint16_t* nonIntraQuantRow;

extern UserDataCallback userDataCallback;

// ---- Macroblock state -------------------------------------------------------

enum MacroblockFlags : int32_t {
    kMbIntra = 0x01,
    kMbPattern = 0x02,
    kMbMotionBackward = 0x04,
    kMbMotionForward = 0x08,
    kMbQuant = 0x10,
};

struct MacroblockState {
    int32_t macroblockType;  // MacroblockFlags
    int32_t motionType;      // frame: 1 field, 2 frame, 3 dual prime; field: 1 field, 2 16x8, 3 dual prime
    int32_t dctType;         // 1 field DCT
    int32_t motionVectorCount;
    int32_t mvFormatFrame;
    int32_t dualPrime;
    int32_t fieldVectorsInFrame;
    // PMV[r][s][t]: vector r, direction s (0 forward), component t (0 horizontal),
    // half samples; vertical doubled when fieldVectorsInFrame is 1.
    int32_t pmv[2][2][2];
    int32_t motionVerticalFieldSelect[2][2];  // [r][s]: 0 top, 1 bottom field
    int32_t dmvector[2];
    int32_t dcDctPred[3];  // Y, Cb, Cr
};
extern MacroblockState macroblockState;

// ---- Frame geometry and stores ----------------------------------------------

struct FrameGeometry {
    int32_t mbWidth;
    int32_t mbHeight;    // in frame macroblock rows
    int32_t codedWidth;  // luma pitch; chroma pitch is codedWidth / 2
    int32_t codedHeight;
    int32_t predictionLimit;  // (codedHeight - 14) * codedWidth
};
extern FrameGeometry frameGeometry;

struct FrameStores {
    uint8_t* newerReference[3];  // most recently decoded I or P picture
    uint8_t* olderReference[3];  // the I or P picture before it
    uint8_t* bPicture[3];        // the B picture being or last decoded
};
extern FrameStores frameStores;

struct DecoderState {
    bool storesAllocated;
    uint8_t* currentPlanes[3];  // first row of the picture or field being decoded
    int32_t secondFieldPending;
    int32_t cpuLevel;  // CpuLevel; 0 before initDecoder
    // Size the stores were allocated for (luma samples), to know when a new
    // sequence needs bigger ones.
    int32_t allocatedWidth;
    int32_t allocatedHeight;
    // An I or P picture has been decoded that has not been shown yet (it is
    // shown when the next reference arrives, or by the end-of-stream flush).
    bool referencePending;
    bool endOfStream;
};
extern DecoderState decoderState;

}  // namespace mpeg2
